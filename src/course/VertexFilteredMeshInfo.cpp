/*
 * Converts a baked mesh between three forms: plain arrays, a checked binary record and an engine
 * mesh. Write and Read must mirror each other field by field, because the record holds no offsets
 * and its check covers just the byte count. An optional channel's presence decides its bit in the
 * record, and that bit decides what Read expects. FromMesh and Apply carry the same arrays from
 * and to an engine mesh.
 */
#include "course/VertexFilteredMeshInfo.h"

#include <cstring>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "engine/render/Mesh.h"

namespace korvan {

namespace {

// Bytes of one vertex in a record with these channels.
int64_t VertexBytes(VertexChannels channels)
{
    // Must match what Write emits per vertex: 12 bytes of position, plus 3, 12 and 8 for the
    // channels. Colours and UVs without normals make 12 + 3 + 8 = 23.
    int64_t bytes = 12;
    if (HasChannel(channels, VertexChannels::Colors))
        bytes += 3;
    if (HasChannel(channels, VertexChannels::Normals))
        bytes += 12;
    if (HasChannel(channels, VertexChannels::UVs))
        bytes += 8;
    return bytes;
}

void WriteVec3(BinaryWriter& w, const glm::vec3& v)
{
    w.WriteFloat(v.x);
    w.WriteFloat(v.y);
    w.WriteFloat(v.z);
}

glm::vec3 ReadVec3(BinaryReader& r)
{
    glm::vec3 v;
    v.x = r.ReadFloat();
    v.y = r.ReadFloat();
    v.z = r.ReadFloat();
    return v;
}

// A string whose length must fit in what is left of the data.
std::string ReadBoundedString(BinaryReader& r)
{
    // The length is peeked and checked against the remaining bytes before any string is built from
    // it. The reader then goes back to the start, because ReadString reads the length prefix
    // itself. The exception thrown here is caught in Read, which returns false.
    const size_t start = r.Position();
    const uint32_t length = r.Read7BitEncodedInt();
    if (length > r.Remaining())
        throw BinaryReader::Error("string longer than the data left");
    r.Seek(start);
    return r.ReadString(length);
}

} // namespace

VertexChannels VertexFilteredMeshInfo::GetChannels() const
{
    VertexChannels c = VertexChannels::None;
    if (colors)
        c = c | VertexChannels::Colors;
    if (normals)
        c = c | VertexChannels::Normals;
    if (uvs)
        c = c | VertexChannels::UVs;
    return c;
}

void VertexFilteredMeshInfo::Clear()
{
    name.clear();
    indicies.clear();
    positions.clear();
    // Resetting removes the channel altogether; an empty vector would still count as present in
    // GetChannels.
    colors.reset();
    normals.reset();
    uvs.reset();
}

void VertexFilteredMeshInfo::Write(BinaryWriter& w) const
{
    const VertexChannels channels = GetChannels();
    w.WriteUInt32(RECORD_MARKER);
    w.WriteString(name);
    // Start of the counted part: the marker and the name lie before it and are not covered by the
    // check.
    const size_t n = w.Position();
    w.WriteInt32(static_cast<int32_t>(indicies.size()));
    w.WriteInt32(static_cast<int32_t>(positions.size()));
    w.WriteUInt16(static_cast<uint16_t>(channels));
    for (int32_t index : indicies)
        w.WriteUInt16(static_cast<uint16_t>(index));
    for (const auto& p : positions)
        WriteVec3(w, p);
    // The record stores one vertex count, taken from positions, so each channel must have exactly
    // that many entries or Read loses its place. Alpha is not written.
    if (colors) {
        for (const auto& c : *colors) {
            w.WriteByte(c.r);
            w.WriteByte(c.g);
            w.WriteByte(c.b);
        }
    }
    if (normals) {
        for (const auto& v : *normals)
            WriteVec3(w, v);
    }
    if (uvs) {
        for (const auto& uv : *uvs) {
            w.WriteFloat(uv.x);
            w.WriteFloat(uv.y);
        }
    }
    // Three indices and three vertices with colours give 10 + 6 + 45 = 61 counted bytes, which are
    // then XORed with the mask.
    w.WriteUInt32(static_cast<uint32_t>(w.Position() - n) ^ RECORD_MASK);
}

// Clears the old data first and then fills the fields as it goes, so after a false result they may
// hold part of a record and must not be used.
bool VertexFilteredMeshInfo::Read(BinaryReader& r, std::string* error)
{
    Clear();
    try {
        const uint32_t marker = r.ReadUInt32();
        if (marker == OLD_RECORD_MARKER) {
            if (error)
                *error = "Old format mesh bake! Change your cache version!";
            return false;
        }
        if (marker != RECORD_MARKER)
            return false;
        name = ReadBoundedString(r);
        const size_t n = r.Position();
        const int32_t c = r.ReadInt32();
        const int32_t d = r.ReadInt32();
        const auto channels = static_cast<VertexChannels>(r.ReadUInt16());
        if (c < 1 || d < 1)
            return false;
        // The size is checked before the arrays are allocated, so a damaged count can't request
        // huge vectors. The 14 bytes are the two counts and the channels (10) plus the check (4).
        // 64-bit arithmetic keeps large counts from overflowing. With c = 3, d = 3 and colours,
        // needed is n + 6 + 45 + 14 = n + 65, measured from the start of the data like n itself.
        const int64_t needed = static_cast<int64_t>(n) + 2 * static_cast<int64_t>(c) +
                               static_cast<int64_t>(d) * VertexBytes(channels) + 14;
        if (static_cast<int64_t>(r.Length()) < needed)
            return false;
        indicies.resize(static_cast<size_t>(c));
        for (auto& index : indicies)
            index = r.ReadUInt16();
        positions.resize(static_cast<size_t>(d));
        for (auto& p : positions)
            p = ReadVec3(r);
        if (HasChannel(channels, VertexChannels::Colors)) {
            colors.emplace(static_cast<size_t>(d));
            for (auto& col : *colors) {
                col.r = r.ReadByte();
                col.g = r.ReadByte();
                col.b = r.ReadByte();
                // Alpha isn't in the record, so colours come back opaque.
                col.a = 255;
            }
        }
        if (HasChannel(channels, VertexChannels::Normals)) {
            normals.emplace(static_cast<size_t>(d));
            for (auto& v : *normals)
                v = ReadVec3(r);
        }
        if (HasChannel(channels, VertexChannels::UVs)) {
            uvs.emplace(static_cast<size_t>(d));
            for (auto& uv : *uvs) {
                uv.x = r.ReadFloat();
                uv.y = r.ReadFloat();
            }
        }
        const uint32_t expected = static_cast<uint32_t>(r.Position() - n) ^ RECORD_MASK;
        if (r.ReadUInt32() != expected)
            return false;
        // An index past the record's vertices is damage too (a mesh given it
        // would drop every triangle).
        for (const int32_t index : indicies)
            if (index >= d)
                return false;
        return true;
    } catch (const BinaryReader::Error&) {
        return false;
    }
}

std::shared_ptr<engine::Mesh> VertexFilteredMeshInfo::ToMesh(bool markNoLongerReadable) const
{
    auto mesh = std::make_shared<engine::Mesh>();
    Apply(*mesh, markNoLongerReadable);
    return mesh;
}

void VertexFilteredMeshInfo::Apply(engine::Mesh& mesh, bool markNoLongerReadable) const
{
    (void)markNoLongerReadable;
    if (!name.empty())
        mesh.name = name;
    // Positions go in before the triangles that refer to them, and the bounds are computed last,
    // from the new positions.
    mesh.SetVertices(positions);
    if (colors)
        mesh.SetColors32(*colors);
    if (normals)
        mesh.SetNormals(*normals);
    if (uvs)
        mesh.SetUVs(*uvs);
    std::vector<uint32_t> tris;
    tris.reserve(indicies.size());
    for (int32_t i : indicies)
        tris.push_back(static_cast<uint32_t>(i));
    mesh.SetTriangles(std::move(tris));
    mesh.RecalculateBounds();
}

VertexFilteredMeshInfo VertexFilteredMeshInfo::FromMesh(const engine::Mesh& mesh, VertexChannels channels)
{
    VertexFilteredMeshInfo info;
    info.name = mesh.name;
    // Only sub-mesh 0 is taken. A mesh without sub-meshes leaves the index list empty, and Read
    // refuses a record with no indices.
    if (mesh.subMeshCount() > 0) {
        for (uint32_t i : mesh.GetIndices(0))
            info.indicies.push_back(static_cast<int32_t>(i));
    }
    info.positions = mesh.vertices();
    if (HasChannel(channels, VertexChannels::Colors) && !mesh.colors32().empty())
        info.colors = mesh.colors32();
    if (HasChannel(channels, VertexChannels::Normals) && !mesh.normals().empty())
        info.normals = mesh.normals();
    if (HasChannel(channels, VertexChannels::UVs) && !mesh.uv().empty())
        info.uvs = mesh.uv();
    return info;
}

} // namespace korvan
