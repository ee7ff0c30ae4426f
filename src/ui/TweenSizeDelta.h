/*
 * Declares a tween whose OnInit finds the rectangle that each Apply then writes to, blending from
 * one size delta to the other.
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

// Tweens its rectangle's size delta.
class TweenSizeDelta : public BaseTween {
public:
    static void RegisterFields(engine::ComponentFields<TweenSizeDelta>& f)
    {
        // Keeps the fields shared by all tweens registered alongside the two added here.
        BaseTween::RegisterFields(f);
        f.Field("from", &TweenSizeDelta::from);
        f.Field("to", &TweenSizeDelta::to);
    }

    glm::vec2 from{1.0f};
    glm::vec2 to{1.0f};

    void Apply(float value) override;

protected:
    void OnInit() override;

private:
    engine::Ref<engine::RectTransform> target_;
};

} // namespace korvan
