#pragma once

#include "engine/scene/Component.h"

namespace korvan {

class IntroBoard;
class IntroRider;

// One shot of the intro: the board and rider models shown in it (the first
// of each among its children).
class IntroShot : public engine::Component {
public:
    IntroBoard* board = nullptr;
    IntroRider* rider = nullptr;

    void Awake() override;
};

} // namespace korvan
