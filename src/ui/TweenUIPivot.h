/*
 * Declares a tween whose OnInit caches the rectangle and whose Apply moves that rectangle's pivot
 * from one point to the other.
 */
#pragma once

#include <glm/vec2.hpp>

#include "engine/base/Color.h"
#include "engine/scene/Ref.h"
#include "ui/BaseTween.h"

namespace engine {
class RectTransform;
}

namespace korvan {

// Tweens its rectangle's pivot (the value clamped to 0..1).
class TweenUIPivot : public BaseTween {
public:
    static void RegisterFields(engine::ComponentFields<TweenUIPivot>& f)
    {
        // Adds the shared tween fields first, so this type exposes them together with its two
        // pivots.
        BaseTween::RegisterFields(f);
        f.Field("fromPivot", &TweenUIPivot::fromPivot);
        f.Field("toPivot", &TweenUIPivot::toPivot);
    }

    glm::vec2 fromPivot{0.0f};
    glm::vec2 toPivot{0.0f};

    void Apply(float value) override;

protected:
    void OnInit() override;

private:
    engine::Ref<engine::RectTransform> target_;
};

} // namespace korvan
