#pragma once

#include <vector>

#include <glm/mat4x4.hpp>

namespace engine {

class Material;
class Mesh;

// One thing to draw: a sub-mesh with a material at a place. Pointers are
// borrowed: they must stay alive until the frame is drawn (renderers keep
// their meshes, materials and bone lists as members).
struct DrawRecord {
    const Mesh* mesh = nullptr;
    int subMesh = 0;
    const Material* material = nullptr;
    glm::mat4 model{1.0f};
    // Skinning: one matrix per bone (bone world matrix × bind pose, taken
    // to the mesh's space: inverse(model) × bone × bindpose); null for
    // meshes that are not skinned.
    const std::vector<glm::mat4>* bones = nullptr;
    // Along the view direction (RenderView::SortDistance); blended draws go
    // far to near, opaque near to far.
    float sortDistance = 0.0f;
    // The renderer's layer (for statistics and masks).
    int layer = 0;
    // May share a batch with records of the same mesh, sub-mesh and
    // material (instanced). Off for meshes that change every frame.
    bool instanceable = true;
};

// The draws of one camera for one frame.
class DrawList {
public:
    void Add(const DrawRecord& record) { records_.push_back(record); }
    const std::vector<DrawRecord>& records() const { return records_; }
    std::vector<DrawRecord>& records() { return records_; }
    void Clear() { records_.clear(); }
    size_t size() const { return records_.size(); }

private:
    std::vector<DrawRecord> records_;
};

} // namespace engine
