/*
 * Keeps a mesh's vertex channels, index lists and bounds consistent in CPU memory, derives normals
 * and tangents from them, and hands out meshes loaded by path. Positions come first: the other
 * vertex channels and the indices are checked against the vertex count, and the recalculating
 * methods rely on that when they index without checks. Tangents come last, since they read normals
 * and UVs. The channel setters skip equal data and otherwise raise the version. Loaded meshes sit
 * in one mutex-guarded cache of weak references, so their users own them.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include <glm/geometric.hpp>

#include "engine/base/Log.h"

namespace engine {

namespace {

struct MeshCache {
    std::mutex mutex;
    Mesh::Loader loader = nullptr;
    std::map<std::string, std::weak_ptr<Mesh>> meshes;
};

// A function-local static is built on first use, so a loader may be installed from another file's
// static initialiser.
MeshCache& Cache() {
    static MeshCache cache;
    return cache;
}

template <typename T>
void DropIfMismatched(std::vector<T>& channel, size_t count) {
    if (!channel.empty() && channel.size() != count) {
        channel.clear();
    }
}

} // namespace

// An empty list passes the size check whatever the vertex count, which is how a channel is
// dropped. With 4 vertices, 3 normals are refused and the old normals stay.
template <typename T>
bool Mesh::SetChannel(std::vector<T>& channel, std::vector<T> values) {
    if (!values.empty() && values.size() != vertices_.size()) {
        Log::Error("Mesh \"" + name + "\": a channel of " + std::to_string(values.size()) + " entries for " +
                   std::to_string(vertices_.size()) + " vertices is refused");
        return false;
    }
    // The same values again change nothing: the GPU copy stays.
    if (channel == values)
        return true;
    channel = std::move(values);
    MarkModified();
    return true;
}

void Mesh::SetVertices(std::vector<glm::vec3> positions) {
    // A mesh rebuilt with the positions it has keeps its channels, indices
    // and GPU copy.
    if (positions == vertices_)
        return;
    const size_t n = positions.size();
    vertices_ = std::move(positions);
    // Channels of the right size stay, even though they were made for the old positions; normals,
    // tangents and bounds are not recomputed here.
    DropIfMismatched(normals_, n);
    DropIfMismatched(tangents_, n);
    DropIfMismatched(uv_, n);
    DropIfMismatched(uv2_, n);
    DropIfMismatched(colors_, n);
    DropIfMismatched(boneWeights_, n);
    for (SubMesh& s : subMeshes_) {
        // One index past the end empties the whole list, not just its triangle. Going from 8
        // vertices to 4, a list using vertex 5 is emptied and one using 0 to 3 stays.
        if (std::any_of(s.indices.begin(), s.indices.end(), [n](uint32_t i) { return i >= n; })) {
            s.indices.clear();
        }
    }
    MarkModified();
}

bool Mesh::SetNormals(std::vector<glm::vec3> v) { return SetChannel(normals_, std::move(v)); }
bool Mesh::SetTangents(std::vector<glm::vec4> v) { return SetChannel(tangents_, std::move(v)); }
bool Mesh::SetUVs(std::vector<glm::vec2> v) { return SetChannel(uv_, std::move(v)); }
bool Mesh::SetUV2s(std::vector<glm::vec2> v) { return SetChannel(uv2_, std::move(v)); }
bool Mesh::SetColors32(std::vector<Color32> v) { return SetChannel(colors_, std::move(v)); }
bool Mesh::SetBoneWeights(std::vector<BoneWeight> v) { return SetChannel(boneWeights_, std::move(v)); }

std::vector<Color> Mesh::colors() const {
    std::vector<Color> out;
    out.reserve(colors_.size());
    for (const Color32& c : colors_) {
        out.push_back(c.ToColor());
    }
    return out;
}

bool Mesh::SetColors(const std::vector<Color>& colors) {
    std::vector<Color32> c;
    c.reserve(colors.size());
    for (const Color& x : colors) {
        c.push_back(x.ToColor32());
    }
    return SetColors32(std::move(c));
}

void Mesh::SetBindposes(std::vector<glm::mat4> poses) {
    if (poses == bindposes_)
        return;
    bindposes_ = std::move(poses);
    MarkModified();
}

void Mesh::SetSubMeshCount(int count) {
    if (static_cast<size_t>(std::max(0, count)) == subMeshes_.size())
        return;
    subMeshes_.resize(static_cast<size_t>(std::max(0, count)));
    MarkModified();
}

const std::vector<uint32_t>& Mesh::GetIndices(int subMesh) const {
    static const std::vector<uint32_t> none;
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        return none;
    }
    return subMeshes_[static_cast<size_t>(subMesh)].indices;
}

MeshTopology Mesh::GetTopology(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        return MeshTopology::Triangles;
    }
    return subMeshes_[static_cast<size_t>(subMesh)].topology;
}

bool Mesh::SetIndices(int subMesh, std::vector<uint32_t> indices, MeshTopology topology) {
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        Log::Error("Mesh \"" + name + "\": no sub-mesh " + std::to_string(subMesh));
        return false;
    }
    // The checks run before anything is written, so a refused list leaves the old one in place.
    // Seven triangle indices fail, as 7 % 3 is 1; an empty list passes.
    const size_t group = topology == MeshTopology::Triangles ? 3 : 2;
    if (indices.size() % group != 0) {
        Log::Error("Mesh \"" + name + "\": an index list of " + std::to_string(indices.size()) +
                   " entries does not make whole primitives");
        return false;
    }
    const size_t n = vertices_.size();
    if (std::any_of(indices.begin(), indices.end(), [n](uint32_t i) { return i >= n; })) {
        Log::Error("Mesh \"" + name + "\": an index points past the " + std::to_string(n) + " vertices");
        return false;
    }
    SubMesh& s = subMeshes_[static_cast<size_t>(subMesh)];
    if (s.indices == indices && s.topology == topology)
        return true;
    s.indices = std::move(indices);
    s.topology = topology;
    MarkModified();
    return true;
}

std::vector<uint32_t> Mesh::triangles() const {
    std::vector<uint32_t> out;
    for (const SubMesh& s : subMeshes_) {
        if (s.topology == MeshTopology::Triangles) {
            out.insert(out.end(), s.indices.begin(), s.indices.end());
        }
    }
    return out;
}

bool Mesh::SetTriangles(std::vector<uint32_t> indices) {
    // SetIndices needs sub-mesh 0 to exist, so the old list is moved aside and put back if the new
    // indices are refused.
    std::vector<SubMesh> old = std::move(subMeshes_);
    subMeshes_.assign(1, SubMesh{});
    if (!SetIndices(0, std::move(indices))) {
        subMeshes_ = std::move(old);
        return false;
    }
    return true;
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
    } else {
        // Starting from the first vertex rather than zero keeps the origin out of the box of a
        // mesh that lies away from it.
        glm::vec3 lo = vertices_[0];
        glm::vec3 hi = vertices_[0];
        for (const glm::vec3& v : vertices_) {
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
        bounds_ = Bounds::FromMinMax(lo, hi);
    }
    MarkModified();
}

void Mesh::RecalculateNormals() {
    std::vector<glm::vec3> n(vertices_.size(), glm::vec3(0.0f));
    for (const SubMesh& s : subMeshes_) {
        if (s.topology != MeshTopology::Triangles) {
            continue;
        }
        for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
            const uint32_t a = s.indices[i], b = s.indices[i + 1], c = s.indices[i + 2];
            // The cross product's length is twice the area: larger faces weigh more.
            const glm::vec3 f = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            // Each corner gathers the faces that share its index. Vertices duplicated at a seam
            // gather separately, so the edge there stays hard.
            n[a] += f;
            n[b] += f;
            n[c] += f;
        }
    }
    for (glm::vec3& v : n) {
        const float len = glm::length(v);
        // Vertices in no triangle, or only in zero-area ones, have no direction to scale and get
        // +Y; dividing by zero would give NaN.
        v = len > 1e-20f ? v / len : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    normals_ = std::move(n);
    MarkModified();
}

void Mesh::RecalculateTangents() {
    const size_t count = vertices_.size();
    if (normals_.size() != count || uv_.size() != count) {
        return;
    }
    std::vector<glm::vec3> tan(count, glm::vec3(0.0f));
    std::vector<glm::vec3> bit(count, glm::vec3(0.0f));
    for (const SubMesh& s : subMeshes_) {
        if (s.topology != MeshTopology::Triangles) {
            continue;
        }
        for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
            const uint32_t a = s.indices[i], b = s.indices[i + 1], c = s.indices[i + 2];
            const glm::vec3 e1 = vertices_[b] - vertices_[a];
            const glm::vec3 e2 = vertices_[c] - vertices_[a];
            const glm::vec2 d1 = uv_[b] - uv_[a];
            const glm::vec2 d2 = uv_[c] - uv_[a];
            // Solves e1 = d1.x * T + d1.y * B and e2 = d2.x * T + d2.y * B for T and B. With e1 =
            // (2,0,0), e2 = (0,2,0), d1 = (1,0) and d2 = (0,1), det is 1, T is (2,0,0) and B is
            // (0,2,0).
            const float det = d1.x * d2.y - d2.x * d1.y;
            // A triangle with no area in UV space gives no direction, and 1 / det would blow up.
            if (std::fabs(det) < 1e-12f) {
                continue;
            }
            const float r = 1.0f / det;
            const glm::vec3 t = (e1 * d2.y - e2 * d1.y) * r;
            const glm::vec3 bt = (e2 * d1.x - e1 * d2.x) * r;
            for (uint32_t k : {a, b, c}) {
                tan[k] += t;
                bit[k] += bt;
            }
        }
    }
    // Vertices that gather no usable tangent keep this default.
    tangents_.assign(count, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    for (size_t i = 0; i < count; ++i) {
        const glm::vec3& nn = normals_[i];
        glm::vec3 t = tan[i] - nn * glm::dot(nn, tan[i]);
        const float len = glm::length(t);
        if (len < 1e-20f) {
            continue;
        }
        t /= len;
        // Mirrored UVs flip the sign. In the example above with d1 = (-1,0), T is (-2,0,0) and B
        // stays (0,2,0); with the normal along +Z, cross(nn, t) is -Y, so w is -1.
        const float w = glm::dot(glm::cross(nn, t), bit[i]) < 0.0f ? -1.0f : 1.0f;
        tangents_[i] = glm::vec4(t, w);
    }
    MarkModified();
}

// The name and the GPU handle stay; the raised version marks that copy as out of date.
void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    tangents_.clear();
    uv_.clear();
    uv2_.clear();
    colors_.clear();
    boneWeights_.clear();
    bindposes_.clear();
    subMeshes_.clear();
    bounds_ = Bounds();
    MarkModified();
}

void Mesh::SetLoader(Loader loader) {
    std::lock_guard<std::mutex> lock(Cache().mutex);
    Cache().loader = loader;
}

std::shared_ptr<Mesh> Mesh::Load(const std::string& path) {
    Loader loader;
    {
        std::lock_guard<std::mutex> lock(Cache().mutex);
        auto it = Cache().meshes.find(path);
        if (it != Cache().meshes.end()) {
            if (auto mesh = it->second.lock()) {
                return mesh;
            }
        }
        loader = Cache().loader;
    }
    if (!loader) {
        Log::Error("Mesh::Load: no mesh reader is installed for \"" + path + "\"");
        return nullptr;
    }
    // Runs without the lock, so a slow read does not hold up other threads and the loader may call
    // Load itself.
    std::shared_ptr<Mesh> mesh = loader(path);
    // A failed read is not cached, so the next call tries again.
    if (mesh) {
        std::lock_guard<std::mutex> lock(Cache().mutex);
        Cache().meshes[path] = mesh;
    }
    return mesh;
}

// Meshes in use stay with their owners, but the next Load of the same path makes a separate one.
void Mesh::ClearCache() {
    std::lock_guard<std::mutex> lock(Cache().mutex);
    Cache().meshes.clear();
}

} // namespace engine
