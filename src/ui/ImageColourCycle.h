#pragma once

#include "engine/base/Color.h"
#include "engine/scene/Component.h"

namespace engine {
class Image;
}

namespace korvan {

// Swings its image's colour back and forth between two colours over
// `duration` real seconds each way; every instance swings in step.
class ImageColourCycle : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<ImageColourCycle>& f)
    {
        f.Field("colorStart", &ImageColourCycle::colorStart)
            .Field("colorEnd", &ImageColourCycle::colorEnd)
            .Field("duration", &ImageColourCycle::duration)
            .Field("applyAlpha", &ImageColourCycle::applyAlpha);
    }

    engine::Color colorStart{1, 0, 0, 1};
    engine::Color colorEnd{0, 1, 0, 1};
    float duration = 1.0f;
    bool applyAlpha = true;
    engine::Image* image = nullptr;

    // The colour at a real time (alpha included).
    engine::Color ColourAt(float time) const;

    void Awake() override;
    void Update() override;
};

} // namespace korvan
