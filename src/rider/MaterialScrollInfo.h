#pragma once

#include <tuple>
#include <utility>

#include <glm/vec2.hpp>

#include "engine/render/FieldStruct.h"
#include "engine/render/Material.h"

namespace korvan {

// One scrolled material: its texture offset moves by `uvAnimationRate`
// each game second, kept within (−1, 1).
struct MaterialScrollInfo {
    engine::MaterialRef mat;
    glm::vec2 uvAnimationRate{1.0f, 0.0f};
    glm::vec2 uvOffset{0.0f};

    static constexpr auto Fields()
    {
        return std::make_tuple(std::pair{"mat", &MaterialScrollInfo::mat},
                               std::pair{"uvAnimationRate", &MaterialScrollInfo::uvAnimationRate},
                               std::pair{"uvOffset", &MaterialScrollInfo::uvOffset});
    }

    // Moves the offset on by `deltaTime` game seconds (each component the
    // floating remainder of division by 1, its sign kept) and puts it into
    // the material's main texture.
    void Advance(float deltaTime);
};

} // namespace korvan
