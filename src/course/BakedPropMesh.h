#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

class VertexBakeConfig;

// Bakes a prop's many small meshes into one vertex-lit mesh per bake group
// for the current theme when the prop is created (or takes them from the
// bake cache), and removes the source renderers.
class BakedPropMesh : public engine::Component {
public:
    // Resource path of the bake configuration.
    std::string bakeConfigPath;
    bool rulePropsGenerated = false;
    bool meshBaked = false;

    static void RegisterFields(engine::ComponentFields<BakedPropMesh>& f)
    {
        f.Field("bakeConfig", &BakedPropMesh::bakeConfigPath);
    }

    void Awake() override;
    void BakeMesh();
    void GenerateRuleProps();
};

} // namespace korvan
