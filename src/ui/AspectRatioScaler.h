#pragma once

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"

namespace korvan {

// Scales its object uniformly by how wide the screen is: minimumScale at an
// aspect of 4:3 or less, maximumScale at 7:3 or more, linearly between.
class AspectRatioScaler : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<AspectRatioScaler>& f)
    {
        f.Field("minimumScale", &AspectRatioScaler::minimumScale);
        f.Field("maximumScale", &AspectRatioScaler::maximumScale);
    }

    glm::vec2 res{0.0f};
    float minimumScale = 1.0f;
    float maximumScale = 1.0f;

    // The value for a screen of that pixel size.
    static float ValueFor(glm::vec2 screen, float minimumScale, float maximumScale);

    void Update() override;
};

} // namespace korvan
