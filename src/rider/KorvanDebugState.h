#pragma once

#include "engine/scene/Component.h"

namespace korvan {

// A debug marker of the board controller's path: destroys itself after
// LIFETIME seconds.
class KorvanDebugState : public engine::Component {
public:
    static constexpr float LIFETIME = 10.0f;
    float boardSlope = 0.0f;
    float speed = 0.0f;

    void Awake() override;
};

} // namespace korvan
