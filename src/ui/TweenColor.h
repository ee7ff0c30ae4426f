/*
 * Declares a colour tween that holds only its two end colours and its target, leaving the timing
 * to BaseTween.
 */
#pragma once

#include <glm/vec2.hpp>

#include "engine/base/Color.h"
#include "engine/scene/Ref.h"
#include "ui/BaseTween.h"

namespace engine {
class Graphic;
}

namespace korvan {

// Tweens its graphic's colour (unclamped blend).
class TweenColor : public BaseTween {
public:
    static void RegisterFields(engine::ComponentFields<TweenColor>& f)
    {
        // Keeps the shared tween settings registered beside the two colours.
        BaseTween::RegisterFields(f);
        f.Field("from", &TweenColor::from);
        f.Field("to", &TweenColor::to);
    }

    // Both ends start white, so an unconfigured tween paints its graphic plain white.
    engine::Color from = engine::Color::White();
    engine::Color to = engine::Color::White();

    void Apply(float value) override;

protected:
    void OnInit() override;

private:
    engine::Ref<engine::Graphic> target_;
};

} // namespace korvan
