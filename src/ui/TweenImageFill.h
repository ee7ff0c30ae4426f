/*
 * Declares a fill tween made of two end amounts and a target, with the timing left to BaseTween.
 */
#pragma once

#include <glm/vec2.hpp>

#include "engine/base/Color.h"
#include "engine/scene/Ref.h"
#include "ui/BaseTween.h"

namespace engine {
class Image;
}

namespace korvan {

// Tweens its image's fill amount.
class TweenImageFill : public BaseTween {
public:
    static void RegisterFields(engine::ComponentFields<TweenImageFill>& f)
    {
        // Keeps the shared tween settings registered beside the two amounts.
        BaseTween::RegisterFields(f);
        f.Field("from", &TweenImageFill::from);
        f.Field("to", &TweenImageFill::to);
    }

    // Equal ends give a constant 1, so an unconfigured tween sets the fill amount to 1.
    float from = 1.0f;
    float to = 1.0f;

    void Apply(float value) override;

protected:
    void OnInit() override;

private:
    engine::Ref<engine::Image> target_;
};

} // namespace korvan
