/*
 * Stateless coordinate helpers: one turns a rectangle's world corners into a top-left based screen
 * area, the other scales a viewport point to canvas units.
 */
#include "ui/RectTransformExtension.h"

#include "engine/scene/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace korvan {

engine::Rect RectTransformExtension::GetScreenRect(const engine::RectTransform& rect, const engine::Canvas& canvas,
                                                   const WorldToScreen& camera)
{
    auto corners = rect.GetWorldCorners(); // lower left, upper left, upper right, lower right
    // The camera is used only for a camera canvas and only if one was given; otherwise the world
    // corners are taken as screen pixels.
    const bool throughCamera = canvas.renderMode() == engine::Canvas::RenderMode::ScreenSpaceCamera && camera;
    glm::vec3 topLeft = throughCamera ? camera(corners[1]) : corners[1];
    glm::vec3 bottomRight = throughCamera ? camera(corners[3]) : corners[3];
    const float h = static_cast<float>(engine::Screen::height());
    // Flipping y makes the upper corner the smaller value, so the height comes out positive: on a
    // 1080 high screen, 900 and 700 become 180 and 380, height 200.
    topLeft.y = h - topLeft.y;
    bottomRight.y = h - bottomRight.y;
    return {topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
}

glm::vec3 RectTransformExtension::WorldToCanvasPosition(const engine::RectTransform& canvas, const glm::vec3& v)
{
    const glm::vec2 size = canvas.sizeDelta();
    const glm::vec2 pivot = canvas.pivot();
    // Equals (v - pivot) * size on each axis: with width 800 and pivot 0.5, 0.5 maps to 0 and 1 to
    // 400.
    return {v.x * size.x - size.x * pivot.x, v.y * size.y - size.y * pivot.y, 0.0f};
}

} // namespace korvan
