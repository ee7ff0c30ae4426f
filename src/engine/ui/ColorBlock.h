#pragma once

#include "engine/base/Color.h"

namespace engine {

// The tints of a selectable's graphic in its states.
struct ColorBlock {
    Color normalColor = Color::White();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f;
    // Seconds a change of state takes to fade in.
    float fadeDuration = 0.1f;
};

} // namespace engine
