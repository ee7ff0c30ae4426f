#pragma once

#include <cstddef>
#include <vector>

#include <epoxy/gl.h>

#include "engine/render/Mesh.h"

namespace engine {

// The GPU copy of a Mesh: one vertex array with the channels the mesh has
// (missing ones read as constants: normal up, colour white) and one index
// buffer holding every sub-mesh one after another.
class GlMesh final : public Mesh::GpuHandle {
public:
    ~GlMesh() override;

    // The mesh's copy, uploaded or remade when the mesh changed; null for
    // an empty mesh. Needs a current context.
    static GlMesh* Get(const Mesh& mesh);

    struct Range {
        size_t offset = 0; // in indices
        GLsizei count = 0;
        GLenum mode = GL_TRIANGLES;
    };
    GLuint vao = 0;
    const Range& range(int subMesh) const { return ranges_[static_cast<size_t>(subMesh)]; }
    int rangeCount() const { return static_cast<int>(ranges_.size()); }
    bool hasBones = false;
    // Binds the per-draw model matrices (attributes 8..11, one per instance)
    // from `buffer` at `offsetBytes`.
    void BindInstances(GLuint buffer, size_t offsetBytes) const;

private:
    void Upload(const Mesh& mesh);
    GLuint vbo_ = 0;
    GLuint ibo_ = 0;
    std::vector<Range> ranges_;
    uint64_t context_ = 0;
    uint64_t uploads_ = 0;
    uint64_t digest_ = 0;
};

} // namespace engine
