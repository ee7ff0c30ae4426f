#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "course/VertexChannels.h"
#include "engine/base/Color.h"

namespace engine {
class Mesh;
}

namespace korvan {

class BinaryReader;
class BinaryWriter;

// One baked mesh as plain arrays (a single triangle list) and its record in
// the bake cache file:
//
//   u32 marker 0xF8EC90A8, string name,
//   then from N: i32 index count c, i32 vertex count d, u16 channels,
//   c u16 indices, d positions (3 f32), colours (r, g, b bytes) when the
//   Colors bit is set, normals (3 f32) when Normals, UVs (2 f32) when UVs,
//   u32 check = (bytes from N to the check) XOR RECORD_MASK.
//
// Strings carry a 7-bit-encoded length followed by UTF-8 bytes; every value
// is little-endian.
class VertexFilteredMeshInfo {
public:
    static constexpr uint32_t RECORD_MARKER = 0xF8EC90A8u;
    // Records of the older layout; reading stops at them.
    static constexpr uint32_t OLD_RECORD_MARKER = 0x0856F6CBu;
    static constexpr uint32_t RECORD_MASK = 0x5A17C3E9u;

    std::string name;
    std::vector<int32_t> indicies;
    std::vector<glm::vec3> positions;
    // Optional channels: absent, or one entry per position.
    std::optional<std::vector<engine::Color32>> colors;
    std::optional<std::vector<glm::vec3>> normals;
    std::optional<std::vector<glm::vec2>> uvs;

    VertexChannels GetChannels() const;
    void Clear();

    // Appends the record. Index values above 65535 keep their low 16 bits
    // (baked meshes stay within 65000 vertices).
    void Write(BinaryWriter& writer) const;
    // Reads one record at the reader's position: false on a bad marker, a
    // count below 1, data shorter than the counts need, or a bad check
    // (the reader's position is then undefined). The older marker also
    // fails, with the reason in *error.
    bool Read(BinaryReader& reader, std::string* error = nullptr);

    // A new mesh with this data (see Apply).
    std::shared_ptr<engine::Mesh> ToMesh(bool markNoLongerReadable) const;
    // Replaces the mesh's data: the name (when this has one), positions, the
    // channels present, one triangle list as sub-mesh 0, fresh bounds. The
    // engine's meshes are uploaded by the renderer on first draw, so the CPU
    // copy is kept whatever markNoLongerReadable says.
    void Apply(engine::Mesh& mesh, bool markNoLongerReadable) const;
    // Name, sub-mesh 0's indices, positions, and those of colours, normals
    // and UVs that channels asks for and the mesh has (an empty channel
    // counts as absent).
    static VertexFilteredMeshInfo FromMesh(const engine::Mesh& mesh, VertexChannels channels);
};

} // namespace korvan
