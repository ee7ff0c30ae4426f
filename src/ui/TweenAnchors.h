#pragma once

#include <glm/vec2.hpp>

#include "engine/base/Color.h"
#include "engine/scene/Ref.h"
#include "ui/BaseTween.h"

namespace engine {
class RectTransform;
}

namespace korvan {

// Tweens its rectangle's anchors (nothing without a rectangle); an object with a rigid body steps in physics steps.
class TweenAnchors : public BaseTween {
public:
    static void RegisterFields(engine::ComponentFields<TweenAnchors>& f)
    {
        BaseTween::RegisterFields(f);
        f.Field("fromMin", &TweenAnchors::fromMin);
        f.Field("toMin", &TweenAnchors::toMin);
        f.Field("fromMax", &TweenAnchors::fromMax);
        f.Field("toMax", &TweenAnchors::toMax);
    }

    glm::vec2 fromMin{0.0f};
    glm::vec2 toMin{0.0f};
    glm::vec2 fromMax{0.0f};
    glm::vec2 toMax{0.0f};

    void Apply(float value) override;

protected:
    void OnInit() override;

private:
    engine::Ref<engine::RectTransform> target_;
};

} // namespace korvan
