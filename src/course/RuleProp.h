#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class GameObject;
}

namespace korvan {

// A slot in a section or prop that holds one prop chosen by the prop
// grammar from `axiom` under the current theme's logic state. The choice
// uses an unseeded generator and is made once per slot instance: the prop
// survives pooling and is destroyed only by a theme teardown.
class RuleProp : public engine::Component {
public:
    std::string axiom;
    engine::Ref<engine::GameObject> prop;
    bool isBaked = false;

    static void RegisterFields(engine::ComponentFields<RuleProp>& f)
    {
        f.Field("axiom", &RuleProp::axiom);
        f.Field("isBaked", &RuleProp::isBaked);
    }

    void Awake() override;
    void OnEnable() override;
    // Fills an empty slot; an axiom the grammar lacks, or a symbol with no
    // template, leaves it empty (logged).
    void Generate();
    void TearDown();
};

} // namespace korvan
