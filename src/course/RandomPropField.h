#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class BoxCollider;
class GameObject;
class SeededRandom;
} // namespace engine

namespace korvan {

class WorldSection;

// Scatters props over a grid of 2-unit tiles, row by row, when its section
// is generated: each prop is the first symbol of a fresh expansion of
// `axiom` (logic state 0), every choice drawn from the section's generator.
// With spacedOut, props keep one tile apart, also diagonally and across the
// seam to the same kind of field in the previous section.
class RandomPropField : public engine::Component {
public:
    std::string axiom;
    int32_t min = 0;
    int32_t max = 0;
    bool spacedOut = true;
    bool snapToGround = false;
    int32_t gridSize = 2;
    engine::Ref<engine::BoxCollider> areaBox;
    engine::Ref<WorldSection> section;
    std::vector<engine::Ref<engine::GameObject>> props;
    bool attached = false;

    static void RegisterFields(engine::ComponentFields<RandomPropField>& f)
    {
        f.Field("axiom", &RandomPropField::axiom);
        f.Field("min", &RandomPropField::min);
        f.Field("max", &RandomPropField::max);
        f.Field("spacedOut", &RandomPropField::spacedOut);
        f.Field("snapToGround", &RandomPropField::snapToGround);
        f.Field("gridSize", &RandomPropField::gridSize);
    }

    void Awake() override;
    void OnEnable() override;
    void Generate(const std::shared_ptr<engine::SeededRandom>& rng);
    void TearDown();

    // Where the grid starts, its columns (first..last) and rows, and the ray height.
    struct Layout {
        glm::vec3 origin{0.0f};
        int32_t firstColumn = 0;
        int32_t lastColumn = 0;
        int32_t rows = 0;
        float height = 4.0f;
    };
    Layout GetLayout() const;
};

} // namespace korvan
