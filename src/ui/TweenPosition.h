#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Ref.h"
#include "ui/BaseTween.h"

namespace engine {
class RectTransform;
class Rigidbody;
} // namespace engine

namespace korvan {

// Tweens its object's position: a UI rectangle's anchored position (and
// local z), else a rigid body's position (in physics steps), else the local
// position. Either end may be an offset from the other.
class TweenPosition : public BaseTween {
public:
    static void RegisterFields(engine::ComponentFields<TweenPosition>& f)
    {
        BaseTween::RegisterFields(f);
        f.Field("from", &TweenPosition::from);
        f.Field("to", &TweenPosition::to);
        f.Field("fromIsOffset", &TweenPosition::fromIsOffset);
        f.Field("toIsOffset", &TweenPosition::toIsOffset);
    }

    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    // The start is `to` + `from`.
    bool fromIsOffset = false;
    // The end is `from` + `to`.
    bool toIsOffset = false;

    // The point the tween applies for a value.
    glm::vec3 PointAt(float value) const;
    void Apply(float value) override;

protected:
    void OnInit() override;

private:
    engine::Ref<engine::RectTransform> rect_;
    engine::Ref<engine::Rigidbody> body_;
};

} // namespace korvan
