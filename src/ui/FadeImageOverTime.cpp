/*
 * Colours the image by the elapsed share of the duration, then adds the frame's time. Once
 * finished, fadeComplete stays set, so enabling the component again shows the image but does not
 * replay the fade.
 */
#include "ui/FadeImageOverTime.h"

#include <algorithm>

#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"

namespace korvan {

void FadeImageOverTime::RegisterFields(engine::ComponentFields<FadeImageOverTime>& f)
{
    f.Field("startColor", &FadeImageOverTime::startColor);
    f.Field("endColor", &FadeImageOverTime::endColor);
    f.Field("duration", &FadeImageOverTime::duration);
}

void FadeImageOverTime::Awake()
{
    image_ = GetComponent<engine::Image>();
}

void FadeImageOverTime::OnEnable()
{
    if (image_)
        image_->SetEnabled(true);
}

void FadeImageOverTime::Update()
{
    if (fadeComplete)
        return;
    // A duration of zero or less goes straight to endColor instead of dividing by it.
    float t = duration > 0.0f ? std::clamp(currentTime / duration, 0.0f, 1.0f) : 1.0f;
    if (image_)
        image_->SetColor(engine::Color::Lerp(startColor, endColor, t));
    currentTime += engine::Time::DeltaTime();
    if (currentTime >= duration) {
        fadeComplete = true;
        SetEnabled(false);
    }
}

} // namespace korvan
