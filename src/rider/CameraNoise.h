#pragma once

#include "engine/scene/Component.h"

namespace engine {
class Transform;
}

namespace korvan {

// Sways its node by 2D Perlin noise of the game time: up and down within
// ±heightScale, side to side within ±widthScale, each when switched on.
class CameraNoise : public engine::Component {
public:
    float heightScale = 1.0f;
    float widthScale = 1.0f;
    bool verticalNoise = true;
    bool horizontalNoise = false;
    engine::Transform* xForm = nullptr;
    // A frequency factor on the game time.
    float timeScale = 1.0f;

    void Awake() override;
    void Update() override;
};

} // namespace korvan
