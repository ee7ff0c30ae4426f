#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Ref.h"
#include "ui/BaseTween.h"

namespace engine {
class Rigidbody;
}

namespace korvan {

// Tweens its object's local rotation through Euler angles (degrees); an
// object with a rigid body is turned through the body in physics steps.
class TweenRotation : public BaseTween {
public:
    static void RegisterFields(engine::ComponentFields<TweenRotation>& f)
    {
        BaseTween::RegisterFields(f);
        f.Field("from", &TweenRotation::from);
        f.Field("to", &TweenRotation::to);
    }

    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};

    void Apply(float value) override;

protected:
    void OnInit() override;

private:
    engine::Ref<engine::Rigidbody> body_;
};

} // namespace korvan
