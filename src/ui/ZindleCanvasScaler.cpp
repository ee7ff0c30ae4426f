/*
 * Rescales the canvas only when the screen size differs from the one last applied. OnEnable looks
 * up the canvas, and both it and Update go through Apply, which is cheap on frames where the size
 * is unchanged.
 */
#include "ui/ZindleCanvasScaler.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Screen.h"
#include "engine/ui/Canvas.h"

namespace korvan {

float ZindleCanvasScaler::ScaleFactorFor(glm::vec2 screen, glm::vec2 reference)
{
    const double A = static_cast<double>(screen.x) * static_cast<double>(screen.y);
    const double Aref = static_cast<double>(reference.x) * static_cast<double>(reference.y);
    // Written as a negation so that a NaN area also falls back to 1, as a zero or negative one
    // does.
    if (!(Aref > 0.0))
        return 1.0f;
    // With a 1280x720 reference, 1920x1080 gives sqrt(2.25) × 4 = 6, so 1.5; 800x480 gives about
    // 0.645 × 8 = 5.16, rounded to 5, so 0.625.
    const double k = Aref > A ? 8.0 : 4.0;
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<float>(std::nearbyint(std::sqrt(A / Aref) * k) / k);
}

void ZindleCanvasScaler::OnEnable()
{
    canvas_ = GetComponent<engine::Canvas>();
    Apply();
}

void ZindleCanvasScaler::Update()
{
    Apply();
}

void ZindleCanvasScaler::Apply()
{
    engine::Canvas* canvas = canvas_.Get();
    if (!canvas || !canvas->isRootCanvas())
        return;
    glm::vec2 screen(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
    if (screenSize_ && *screenSize_ == screen)
        return;
    canvas->SetScaleFactor(ScaleFactorFor(screen, referenceResolution));
    // Stored only after the factor was set, so a canvas that is not a root yet is tried again on
    // the next frame.
    screenSize_ = screen;
}

} // namespace korvan
