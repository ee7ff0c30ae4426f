/*
 * Declares an alpha tween made of two end values and a target, with the timing left to BaseTween.
 */
#pragma once

#include <glm/vec2.hpp>

#include "engine/base/Color.h"
#include "engine/scene/Ref.h"
#include "ui/BaseTween.h"

namespace engine {
class CanvasGroup;
}

namespace korvan {

// Tweens its canvas group's alpha.
class TweenGroupAlpha : public BaseTween {
public:
    static void RegisterFields(engine::ComponentFields<TweenGroupAlpha>& f)
    {
        // Keeps the shared tween settings registered beside the two alphas.
        BaseTween::RegisterFields(f);
        f.Field("from", &TweenGroupAlpha::from);
        f.Field("to", &TweenGroupAlpha::to);
    }

    // Equal ends give a constant 1, so an unconfigured tween holds the group at full alpha.
    float from = 1.0f;
    float to = 1.0f;

    void Apply(float value) override;

protected:
    void OnInit() override;

private:
    engine::Ref<engine::CanvasGroup> target_;
};

} // namespace korvan
