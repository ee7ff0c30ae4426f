#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Task.h"

namespace korvan {

class BoardSkin;
class IntroShot;

// A board model in an intro shot: once, `delay` game seconds after it
// starts, it stands on its wheels (raised by half the equipped trucks'
// height) plus `offset`, turned round when `flipBoard`.
class IntroBoard : public engine::Component {
public:
    BoardSkin* board = nullptr;
    IntroShot* shot = nullptr;
    glm::vec3 offset{0.0f};
    float delay = 0.0f;
    bool flipBoard = false;

    static void RegisterFields(engine::ComponentFields<IntroBoard>& f)
    {
        f.Field("offset", &IntroBoard::offset).Field("delay", &IntroBoard::delay).Field("flipBoard", &IntroBoard::flipBoard);
    }

    // Half the truck height of the shot's board (0 without one).
    static float HalfTruckHeight(const IntroShot* shot);

    void Awake() override;
    void Start() override;

private:
    engine::Task Place();
};

} // namespace korvan
