/*
 * Declares a scale tween that needs no OnInit, because it writes to its own object's transform.
 */
#pragma once

#include <glm/vec3.hpp>

#include "ui/BaseTween.h"

namespace korvan {

// Tweens its object's local scale.
class TweenScale : public BaseTween {
public:
    static void RegisterFields(engine::ComponentFields<TweenScale>& f)
    {
        BaseTween::RegisterFields(f);
        f.Field("from", &TweenScale::from);
        f.Field("to", &TweenScale::to);
    }

    // Ones rather than zeros, so an unconfigured tween does not shrink the object to nothing.
    glm::vec3 from{1.0f};
    glm::vec3 to{1.0f};

    void Apply(float value) override;
};

} // namespace korvan
