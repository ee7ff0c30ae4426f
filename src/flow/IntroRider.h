#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Task.h"

namespace korvan {

class Costume;
class IntroShot;

// A rider model in an intro shot: once, `delay` game seconds after it
// starts, it stands on the shot's board (raised by the deck height plus
// half the trucks' height) plus `offset`.
class IntroRider : public engine::Component {
public:
    Costume* costume = nullptr;
    IntroShot* shot = nullptr;
    glm::vec3 offset{0.0f};
    float delay = 0.0f;

    static void RegisterFields(engine::ComponentFields<IntroRider>& f)
    {
        f.Field("offset", &IntroRider::offset).Field("delay", &IntroRider::delay);
    }

    // The deck height plus half the truck height of the shot's board.
    static float StandingHeight(const IntroShot* shot);

    void Awake() override;
    void Start() override;

private:
    engine::Task Place();
};

} // namespace korvan
