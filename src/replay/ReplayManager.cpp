/*
 * Turns a UI anchor into a rectangle in fractions of the screen and passes it, with the callback,
 * to the rectangle form of ShowUI.
 */
#include "replay/ReplayManager.h"

#include "engine/scene/Screen.h"
#include "engine/ui/RectTransform.h"

namespace korvan {

ReplayManager* ReplayManager::instance = nullptr;

void ReplayManager::AnchorToScreen(const std::array<glm::vec3, 4>& worldCorners, glm::vec2 screenSize, glm::vec2& pos,
                                   glm::vec2& size)
{
    // A screen side of zero or less gives a zero scale in place of a division by zero. On a 1000
    // by 500 screen, corners (100, 50) and (300, 150) give position (0.1, 0.1) and size (0.2,
    // 0.2).
    const glm::vec2 scale(screenSize.x > 0.0f ? 1.0f / screenSize.x : 0.0f,
                          screenSize.y > 0.0f ? 1.0f / screenSize.y : 0.0f);
    pos = glm::vec2(worldCorners[0]) * scale;
    size = glm::vec2(worldCorners[2] - worldCorners[0]) * scale;
}

void ReplayManager::ShowUI(const engine::RectTransform& anchor, std::function<void()> callback)
{
    glm::vec2 pos, size;
    AnchorToScreen(anchor.GetWorldCorners(),
                   glm::vec2(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())),
                   pos, size);
    ShowUI(pos, size, std::move(callback));
}

void ReplayManager::ShowUI(glm::vec2, glm::vec2, std::function<void()>)
{
    // No service: no preview opens, so the callback is never called.
}

} // namespace korvan
