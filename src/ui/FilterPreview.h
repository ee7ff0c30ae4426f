#pragma once

#include <memory>
#include <vector>

#include "course/VertexBakeConfig.h"
#include "engine/render/Light.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Mesh;
}

namespace korvan {

// Scene data for previewing vertex filters in a tool scene: a bake
// configuration, the light it bakes with and the meshes to show. It does
// nothing of its own.
class FilterPreview : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<FilterPreview>& f)
    {
        f.Field("bakeLight", &FilterPreview::bakeLight);
    }

    VertexBakeConfig bakeConfig;
    engine::Ref<engine::Light> bakeLight;
    std::vector<std::shared_ptr<engine::Mesh>> uberMeshs;
};

} // namespace korvan
