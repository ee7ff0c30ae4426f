/*
 * Declares a tween whose colours come from one gradient instead of two end values, so a single run
 * can pass through several colours.
 */
#pragma once

#include <glm/vec2.hpp>

#include "engine/base/Color.h"
#include "engine/animation/Gradient.h"
#include "engine/scene/Ref.h"
#include "ui/BaseTween.h"

namespace engine {
class Graphic;
}

namespace korvan {

// Sets its graphic's colour from a gradient at the value.
class TweenGradient : public BaseTween {
public:
    static void RegisterFields(engine::ComponentFields<TweenGradient>& f)
    {
        // Registers the shared tween settings first, then the gradient.
        BaseTween::RegisterFields(f);
        f.Field("gradient", &TweenGradient::gradient);
    }

    engine::Gradient gradient{};

    void Apply(float value) override;

protected:
    void OnInit() override;

private:
    // Filled by OnInit and tested on each Apply.
    engine::Ref<engine::Graphic> target_;
};

} // namespace korvan
