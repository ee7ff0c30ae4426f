/*
 * Flash arms a countdown and tints the image; Update then drives the group's alpha along the curve
 * in unscaled time until it runs out.
 */
#include "ui/UIFlash.h"

#include "engine/base/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"

namespace korvan {

void UIFlash::RegisterFields(engine::ComponentFields<UIFlash>& f)
{
    f.Field("image", &UIFlash::image);
    f.Field("group", &UIFlash::group);
    f.Field("curve", &UIFlash::curve);
    f.Field("time", &UIFlash::time);
    f.Field("maxAlpha", &UIFlash::maxAlpha);
}

void UIFlash::Flash(const engine::Color& color)
{
    flashTimeRemaining = time;
    if (image)
        image->SetColor(color);
}

void UIFlash::Update()
{
    // When idle, the group's alpha is left alone.
    if (flashTimeRemaining <= 0.0f)
        return;
    flashTimeRemaining -= engine::Time::UnscaledDeltaTime();
    float alpha = 0.0f;
    // The last step writes alpha 0, whatever the curve ends on. Before that, with a time of 0.5
    // and 0.4 remaining, the curve is read at 0.2.
    if (flashTimeRemaining <= 0.0f || time <= 0.0f)
        flashTimeRemaining = 0.0f;
    else
        alpha = curve.Evaluate(1.0f - flashTimeRemaining / time) * maxAlpha;
    if (group)
        group->SetAlpha(alpha);
}

} // namespace korvan
