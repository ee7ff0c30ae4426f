#pragma once

#include <optional>

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Canvas;
}

namespace korvan {

// Sets a root canvas's scale factor from the screen's pixel area relative
// to a reference resolution, rounded to quarters (eighths on screens smaller
// than the reference), so that artwork is drawn at tidy multiples.
class ZindleCanvasScaler : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<ZindleCanvasScaler>& f)
    {
        f.Field("referenceResolution", &ZindleCanvasScaler::referenceResolution);
    }

    glm::vec2 referenceResolution{1280.0f, 720.0f};

    // round(sqrt(A / Aref) × k) / k with k = 8 when Aref > A else 4; halves
    // round to the even neighbour.
    static float ScaleFactorFor(glm::vec2 screen, glm::vec2 reference);

    const std::optional<glm::vec2>& screenSize() const { return screenSize_; }

    void OnEnable() override;
    void Update() override;

private:
    void Apply();
    engine::Ref<engine::Canvas> canvas_;
    std::optional<glm::vec2> screenSize_;
};

} // namespace korvan
