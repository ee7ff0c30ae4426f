#pragma once

#include <functional>

#include <glm/vec3.hpp>

#include "engine/ui/Rect.h"

namespace engine {
class Canvas;
class RectTransform;
} // namespace engine

namespace korvan {

// Conversions between world, canvas and screen coordinates.
class RectTransformExtension {
public:
    // A world point to screen pixels (origin bottom left): a camera's
    // projection for camera canvases; empty for overlay canvases, whose
    // world units are screen pixels.
    using WorldToScreen = std::function<glm::vec3(const glm::vec3&)>;

    // The rectangle's screen area with the origin at the top left, y down,
    // width and height positive.
    static engine::Rect GetScreenRect(const engine::RectTransform& rect, const engine::Canvas& canvas,
                                      const WorldToScreen& camera = nullptr);
    // A camera viewport point (0..1) as a position on a canvas relative to
    // its pivot, in canvas units.
    static glm::vec3 WorldToCanvasPosition(const engine::RectTransform& canvas, const glm::vec3& viewportPoint);
};

} // namespace korvan
