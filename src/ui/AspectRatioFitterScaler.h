#pragma once

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class AspectRatioFitter;
}

namespace korvan {

// Sets its aspect-ratio fitter's ratio by how wide the screen is (the value
// of AspectRatioScaler).
class AspectRatioFitterScaler : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<AspectRatioFitterScaler>& f)
    {
        f.Field("minimumScale", &AspectRatioFitterScaler::minimumScale);
        f.Field("maximumScale", &AspectRatioFitterScaler::maximumScale);
    }

    glm::vec2 res{0.0f};
    float minimumScale = 1.0f;
    float maximumScale = 1.0f;

    void Awake() override;
    void Update() override;

private:
    engine::Ref<engine::AspectRatioFitter> fitter_;
};

} // namespace korvan
