#pragma once

#include <glm/vec2.hpp>

namespace engine {

// One finger on the screen this frame (pixels, origin bottom left).
struct Touch {
    enum class Phase { Began, Moved, Stationary, Ended, Canceled };
    enum class Type { Direct, Indirect, Stylus };

    int fingerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 deltaPosition{0.0f};
    float deltaTime = 0.0f;
    int tapCount = 1;
    Phase phase = Phase::Began;
    Type type = Type::Direct;
};

} // namespace engine
