/*
 * Polls the screen size in Update and recomputes the fitter's aspect ratio only when the size
 * differs from the last one seen.
 */
#include "ui/AspectRatioFitterScaler.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Screen.h"
#include "engine/ui/AspectRatioFitter.h"
#include "ui/AspectRatioScaler.h"

namespace korvan {

void AspectRatioFitterScaler::Awake()
{
    fitter_ = GetComponent<engine::AspectRatioFitter>();
}

void AspectRatioFitterScaler::Update()
{
    glm::vec2 screen(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
    if (screen == res)
        return;
    if (fitter_)
        fitter_->SetAspectRatio(AspectRatioScaler::ValueFor(screen, minimumScale, maximumScale));
    // Stored even without a fitter, so an unchanged size still returns early.
    res = screen;
}

} // namespace korvan
