#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/base/Bounds.h"
#include "engine/base/Color.h"

namespace engine {

// Up to four bones that move one vertex, with weights summing to 1.
struct BoneWeight {
    int boneIndex0 = 0;
    int boneIndex1 = 0;
    int boneIndex2 = 0;
    int boneIndex3 = 0;
    float weight0 = 0.0f;
    float weight1 = 0.0f;
    float weight2 = 0.0f;
    float weight3 = 0.0f;
    bool operator==(const BoneWeight&) const = default;
};

// How one sub-mesh's index list joins its vertices.
enum class MeshTopology { Triangles, Lines };

// A mesh in CPU memory: vertex channels, sub-meshes with index lists and
// the bounds. Every channel is read and written as a whole list (set an
// empty list to drop a channel); a channel that is set must have one entry
// per vertex, else it is refused. The GPU copy is made by the renderer on
// first draw and remade after any change (`version` rises with each).
class Mesh {
public:
    Mesh() = default;
    explicit Mesh(std::string name) : name(std::move(name)) {}
    Mesh(const Mesh&) = default;
    Mesh& operator=(const Mesh&) = default;

    std::string name;

    // Vertices. Setting positions with a different count drops every other
    // channel that no longer matches, and the sub-meshes' indices that point
    // past the new end.
    const std::vector<glm::vec3>& vertices() const { return vertices_; }
    void SetVertices(std::vector<glm::vec3> positions);
    int vertexCount() const { return static_cast<int>(vertices_.size()); }

    const std::vector<glm::vec3>& normals() const { return normals_; }
    bool SetNormals(std::vector<glm::vec3> normals);
    // xyz the tangent, w the bitangent's sign.
    const std::vector<glm::vec4>& tangents() const { return tangents_; }
    bool SetTangents(std::vector<glm::vec4> tangents);
    const std::vector<glm::vec2>& uv() const { return uv_; }
    bool SetUVs(std::vector<glm::vec2> uv);
    const std::vector<glm::vec2>& uv2() const { return uv2_; }
    bool SetUV2s(std::vector<glm::vec2> uv2);
    // Vertex colours (the course keeps its baked light here).
    const std::vector<Color32>& colors32() const { return colors_; }
    bool SetColors32(std::vector<Color32> colors);
    std::vector<Color> colors() const;
    bool SetColors(const std::vector<Color>& colors);

    // Skinning: one weight per vertex, one bind pose (the inverse of the
    // bone's world matrix at bind time, relative to the mesh) per bone.
    const std::vector<BoneWeight>& boneWeights() const { return boneWeights_; }
    bool SetBoneWeights(std::vector<BoneWeight> weights);
    const std::vector<glm::mat4>& bindposes() const { return bindposes_; }
    void SetBindposes(std::vector<glm::mat4> poses);

    // Sub-meshes: each has its own index list and is drawn with its own
    // material. Setting a count drops the lists past it and adds empty ones.
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    void SetSubMeshCount(int count);
    const std::vector<uint32_t>& GetIndices(int subMesh) const;
    MeshTopology GetTopology(int subMesh) const;
    // Refused (false) when an index is past the vertex count, when a
    // triangle list's length is not a multiple of 3 (2 for lines), or when
    // the sub-mesh does not exist.
    bool SetIndices(int subMesh, std::vector<uint32_t> indices, MeshTopology topology = MeshTopology::Triangles);
    // Every sub-mesh's triangles, one after another.
    std::vector<uint32_t> triangles() const;
    // Replaces the sub-meshes with one triangle list.
    bool SetTriangles(std::vector<uint32_t> indices);

    const Bounds& bounds() const { return bounds_; }
    void SetBounds(const Bounds& b) { bounds_ = b; }
    // From the vertices (an empty mesh has zero-size bounds at the origin).
    void RecalculateBounds();
    // Smooth normals from the triangles, weighted by triangle area.
    void RecalculateNormals();
    // Tangents from the first UV set (needs normals and UVs).
    void RecalculateTangents();

    // Empties every channel and sub-mesh.
    void Clear();

    // Raised by every change; renderers compare it with the uploaded copy.
    uint64_t version() const { return version_; }
    void MarkModified() { ++version_; }

    // Set by the renderer: the GPU copy of this mesh, dropped with the mesh
    // or by ReleaseGpu (the next draw uploads again).
    struct GpuHandle {
        virtual ~GpuHandle() = default;
    };
    std::shared_ptr<GpuHandle> gpu;
    uint64_t gpuVersion = 0;
    void ReleaseGpu() {
        gpu.reset();
        gpuVersion = 0;
    }

    // A packaged mesh by resource path (a glTF file's first mesh, or the mesh
    // named after '#': "Props/Bench.glb#Seat"), shared and cached; null (with
    // the reason logged) when it cannot be read. Set by the glTF importer.
    using Loader = std::shared_ptr<Mesh> (*)(const std::string& path);
    static void SetLoader(Loader loader);
    static std::shared_ptr<Mesh> Load(const std::string& path);
    static void ClearCache();

private:
    struct SubMesh {
        std::vector<uint32_t> indices;
        MeshTopology topology = MeshTopology::Triangles;
    };
    template <typename T>
    bool SetChannel(std::vector<T>& channel, std::vector<T> values);

    std::vector<glm::vec3> vertices_;
    std::vector<glm::vec3> normals_;
    std::vector<glm::vec4> tangents_;
    std::vector<glm::vec2> uv_;
    std::vector<glm::vec2> uv2_;
    std::vector<Color32> colors_;
    std::vector<BoneWeight> boneWeights_;
    std::vector<glm::mat4> bindposes_;
    std::vector<SubMesh> subMeshes_;
    Bounds bounds_;
    uint64_t version_ = 1;
};

} // namespace engine
