#pragma once

#include <memory>

#include "online/Texture2D.h"

namespace korvan {

// A rectangle of a texture with a pivot, as the UI draws it.
struct Sprite {
    std::shared_ptr<Texture2D> texture;
    // Rectangle in pixels from the bottom-left corner.
    float x = 0, y = 0, width = 0, height = 0;
    // Pivot as a fraction of the rectangle (0, 0 = bottom-left).
    float pivotX = 0, pivotY = 0;
};

} // namespace korvan
