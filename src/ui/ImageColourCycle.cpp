/*
 * Computes the colour afresh each frame from the unscaled clock, keeping no phase of its own.
 */
#include "ui/ImageColourCycle.h"

#include <cmath>

#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"

namespace korvan {

void ImageColourCycle::Awake()
{
    image = gameObject()->GetComponent<engine::Image>();
}

engine::Color ImageColourCycle::ColourAt(float time) const
{
    if (duration <= 0.0f)
        return colorEnd;
    // Folds the time into a triangle: with duration 2, time 5 gives 1, halfway out, and time 7
    // gives 3, folded back to 1.
    float t = std::fmod(std::fabs(time), duration * 2.0f);
    if (t > duration)
        t = duration * 2.0f - t;
    float f = t / duration;
    return engine::Color(colorStart.r + (colorEnd.r - colorStart.r) * f, colorStart.g + (colorEnd.g - colorStart.g) * f,
                         colorStart.b + (colorEnd.b - colorStart.b) * f, colorStart.a + (colorEnd.a - colorStart.a) * f);
}

void ImageColourCycle::Update()
{
    if (!image)
        return;
    engine::Color c = ColourAt(engine::Time::UnscaledTime());
    // Keeps the alpha the image already has.
    if (!applyAlpha)
        c.a = image->color().a;
    image->SetColor(c);
}

} // namespace korvan
