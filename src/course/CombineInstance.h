#pragma once

#include <memory>

#include <glm/mat4x4.hpp>

namespace engine {
class Mesh;
}

namespace korvan {

// One mesh to merge: the mesh, its transform into the space of the merged
// mesh, and a per-piece index (the bake source's index in its group when
// baking; unused by the skinned combiners).
struct CombineInstance {
    std::shared_ptr<const engine::Mesh> mesh;
    glm::mat4 transform{1.0f};
    int subMeshIndex = 0;
};

} // namespace korvan
