#pragma once

#include <glm/vec4.hpp>

#include "engine/ui/Image.h"

namespace korvan {

// An image whose picture is a signed-distance field: its quad carries, in
// uv1, the window of distances the shader blends across for anti-aliasing,
// narrower the larger the picture is shown on screen.
class SdfImage : public engine::Image {
public:
    static constexpr float edge = 0.5f;
    static constexpr float softness = 0.125f;
    static constexpr float aaMax = 0.49f;
    static constexpr glm::vec3 s_DefaultNormal{0.0f, 0.0f, -1.0f};
    static constexpr glm::vec4 s_DefaultTangent{1.0f, 0.0f, 0.0f, -1.0f};

    // Also enters the kind in the UI fill table (it fills like an image).
    static void RegisterFields(engine::ComponentFields<SdfImage>& f);

    // Below 1 widens the anti-aliasing band, above 1 narrows it.
    float antiAliasScale = 1.0f;

    // Whether a picture is set (a texture path or a run-time picture).
    bool hasSprite() const { return !texture().empty() || image() != nullptr; }

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;
};

} // namespace korvan
