/*
 * Turns the screen's aspect ratio into a uniform scale on the object's transform, redone only when
 * the screen size changes.
 */
#include "ui/AspectRatioScaler.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/Screen.h"

namespace korvan {

float AspectRatioScaler::ValueFor(glm::vec2 screen, float minimumScale, float maximumScale)
{
    float aspect = screen.y > 0.0f ? screen.x / screen.y : 0.0f;
    // A 16:9 screen gives 1.778 - 1.333 = 0.445, so scales 1 and 2 yield 1.445.
    float t = std::max(0.0f, std::min(2.333f, aspect) - 1.333f);
    return minimumScale + t * (maximumScale - minimumScale);
}

void AspectRatioScaler::Update()
{
    glm::vec2 screen(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
    if (screen == res)
        return;
    float v = ValueFor(screen, minimumScale, maximumScale);
    transform()->SetLocalScale(glm::vec3(v));
    res = screen;
}

} // namespace korvan
