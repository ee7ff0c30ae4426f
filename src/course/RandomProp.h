#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/base/LayerMask.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class BoxCollider;
class SeededRandom;
} // namespace engine

namespace korvan {

class WorldSection;

// A placeholder in a section that places the props of one prop-grammar
// expansion at its spot when the section is generated, drawing every
// choice from the section's generator. Prefixes on a symbol choose the
// placement: '*' random yaw, '+' random quarter turn, '-' half turn, '^'
// align to the ground, '|' no rotation, '~' no random scale. The props are
// its children and go back to the prop pool at teardown.
class RandomProp : public engine::Component {
public:
    static constexpr std::string_view controlChars = "|*-^+~";

    std::string axiom;
    bool snapToGround = false;
    bool randomScale = false;
    float minScale = 1.0f;
    float maxScale = 2.0f;
    bool inheritScale = false;
    engine::LayerMask LayerGround{1};
    engine::Ref<engine::BoxCollider> areaBox;
    engine::Ref<WorldSection> section;

    static void RegisterFields(engine::ComponentFields<RandomProp>& f)
    {
        f.Field("axiom", &RandomProp::axiom);
        f.Field("snapToGround", &RandomProp::snapToGround);
        f.Field("randomScale", &RandomProp::randomScale);
        f.Field("minScale", &RandomProp::minScale);
        f.Field("maxScale", &RandomProp::maxScale);
        f.Field("inheritScale", &RandomProp::inheritScale);
        f.Field("LayerGround", &RandomProp::LayerGround);
    }

    void Awake() override;
    void OnEnable() override;
    void Generate(const std::shared_ptr<engine::SeededRandom>& rng);
    void SpawnProp(std::string_view symbol, engine::SeededRandom& rng);
    void TearDown();
};

} // namespace korvan
