/*
 * Keeps a mesh's vertex channels and indices on the GPU, as a handle stored on the mesh itself,
 * and refreshes them on demand. Get is the way in: it drops a copy from another context, makes one
 * where none is left and calls Upload when the mesh's version has moved. Upload packs the data but
 * sends it only when its digest differs from the last one sent. BindInstances must follow with the
 * vertex array bound, before each draw.
 */
#include "engine/render/GlMesh.h"

#include <cstring>

#include "engine/render/GlContext.h"
#include "engine/render/GlStreamBuffer.h"

namespace engine {

namespace {
// A 64-bit digest of bytes, eight at a time: tells a mesh rebuilt with the
// data it had (cleared and filled again, say) from a changed one.
uint64_t Digest(const void* bytes, size_t size, uint64_t h)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    // Multiplying carries a change towards the high bits only; the shift folds them back into the
    // low ones.
    auto mix = [&h](uint64_t word) {
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    };
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        mix(word);
    }
    // A tail has at most 7 bytes, so on a little-endian machine the top byte is free for the size,
    // which tells 3 zero bytes from 5.
    uint64_t tail = 0;
    if (size > i)
        std::memcpy(&tail, p + i, size - i);
    mix(tail ^ (static_cast<uint64_t>(size) << 56));
    return h;
}
} // namespace

GlMesh::~GlMesh()
{
    if (!GlContext::IsLive(context_))
        return;
    if (ibo_)
        glDeleteBuffers(1, &ibo_);
    if (vbo_)
        glDeleteBuffers(1, &vbo_);
    if (vao)
        glDeleteVertexArrays(1, &vao);
}

GlMesh* GlMesh::Get(const Mesh& mesh)
{
    if (mesh.vertexCount() == 0)
        return nullptr;
    // The GPU copy is a cache the renderer keeps on the mesh.
    Mesh& m = const_cast<Mesh&>(mesh);
    auto* gl = dynamic_cast<GlMesh*>(m.gpu.get());
    // The old handle's destructor sees that its context is gone and makes no GL calls. The pointer
    // is cleared because it may dangle after the release.
    if (gl && gl->context_ != GlContext::current()) {
        m.ReleaseGpu();
        gl = nullptr;
    }
    if (!gl) {
        auto made = std::make_shared<GlMesh>();
        gl = made.get();
        m.gpu = std::move(made);
        m.gpuVersion = 0;
    }
    if (m.gpuVersion != m.version()) {
        gl->Upload(m);
        m.gpuVersion = m.version();
    }
    return gl;
}

void GlMesh::Upload(const Mesh& mesh)
{
    const size_t n = static_cast<size_t>(mesh.vertexCount());
    // A channel is either empty or taken to hold one entry per vertex. With 100 vertices and
    // normals alone, positions fill bytes 0 to 1199 and normals start at 1200.
    const size_t posBytes = n * sizeof(glm::vec3);
    const size_t nrmBytes = mesh.normals().empty() ? 0 : n * sizeof(glm::vec3);
    const size_t uvBytes = mesh.uv().empty() ? 0 : n * sizeof(glm::vec2);
    const size_t colBytes = mesh.colors32().empty() ? 0 : n * sizeof(Color32);
    const size_t boneBytes = mesh.boneWeights().empty() ? 0 : n * sizeof(BoneWeight);
    std::vector<uint8_t> data(posBytes + nrmBytes + uvBytes + colBytes + boneBytes);
    size_t at = 0;
    auto put = [&](const void* src, size_t bytes) {
        const size_t start = at;
        if (bytes)
            std::memcpy(data.data() + at, src, bytes);
        at += bytes;
        return start;
    };
    const size_t posAt = put(mesh.vertices().data(), posBytes);
    const size_t nrmAt = put(mesh.normals().data(), nrmBytes);
    const size_t uvAt = put(mesh.uv().data(), uvBytes);
    const size_t colAt = put(mesh.colors32().data(), colBytes);
    const size_t boneAt = put(mesh.boneWeights().data(), boneBytes);

    std::vector<uint32_t> indices;
    std::vector<Range> ranges;
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const auto& idx = mesh.GetIndices(s);
        Range r;
        // Two sub-meshes of 36 and 12 indices get offsets 0 and 36.
        r.offset = indices.size();
        r.count = static_cast<GLsizei>(idx.size());
        r.mode = mesh.GetTopology(s) == MeshTopology::Lines ? GL_LINES : GL_TRIANGLES;
        indices.insert(indices.end(), idx.begin(), idx.end());
        ranges.push_back(r);
    }

    // The same bytes in the same layout as the copy on the GPU: nothing to send.
    const size_t layout[] = {posBytes, nrmBytes, uvBytes, colBytes, boneBytes};
    // Each digest seeds the next. The channel sizes go in first, so equal bytes divided
    // differently count as a change; the ranges go in last, since a new topology leaves the index
    // bytes alone.
    uint64_t digest = Digest(layout, sizeof layout, 0x243F6A8885A308D3ull);
    digest = Digest(data.data(), data.size(), digest);
    digest = Digest(indices.data(), indices.size() * sizeof(uint32_t), digest);
    for (const Range& r : ranges) {
        const uint64_t range[] = {r.offset, static_cast<uint64_t>(r.count), r.mode};
        digest = Digest(range, sizeof range, digest);
    }
    if (vao && GlContext::IsLive(context_) && uploads_ > 0 && digest == digest_)
        return;
    digest_ = digest;
    ranges_ = std::move(ranges);

    context_ = GlContext::current();
    // A mesh that changes after its first copy is a dynamic one (trails,
    // lines, shapes rebuilt in play): the driver is told so.
    const GLenum usage = uploads_++ == 0 ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW;
    if (!vao)
        glGenVertexArrays(1, &vao);
    if (!vbo_)
        glGenBuffers(1, &vbo_);
    if (!ibo_)
        glGenBuffers(1, &ibo_);
    // The vertex array records the pointers and the index buffer set below, so it stays bound
    // until both are done.
    glBindVertexArray(vao);

    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size()), data.data(), usage);
    // Counted with the stream buffers, so the renderer's upload figures include meshes.
    GlStreamBuffer::NoteUpload(data.size() + indices.size() * sizeof(uint32_t));
    auto offset = [](size_t bytes) { return reinterpret_cast<const void*>(bytes); };

    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, offset(posAt));
    if (nrmBytes) {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, offset(nrmAt));
    } else {
        // The vertex array is reused, so a channel the mesh has lost must be switched off; the
        // attribute then reads the constant from the renderer's SetDefaults.
        glDisableVertexAttribArray(1);
    }
    if (uvBytes) {
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, offset(uvAt));
    } else {
        glDisableVertexAttribArray(2);
    }
    if (colBytes) {
        glEnableVertexAttribArray(3);
        // Normalised, so a byte of 255 reads as 1.0.
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, offset(colAt));
    } else {
        glDisableVertexAttribArray(3);
    }
    hasBones = boneBytes != 0;
    if (hasBones) {
        glEnableVertexAttribArray(4);
        glVertexAttribIPointer(4, 4, GL_INT, sizeof(BoneWeight), offset(boneAt + offsetof(BoneWeight, boneIndex0)));
        glEnableVertexAttribArray(5);
        glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, sizeof(BoneWeight), offset(boneAt + offsetof(BoneWeight, weight0)));
    } else {
        glDisableVertexAttribArray(4);
        glDisableVertexAttribArray(5);
    }

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 usage);
    // Enabled here but given no pointers, which is why BindInstances has to run before a draw.
    for (GLuint a = 8; a < 12; ++a)
        glEnableVertexAttribArray(a);
    glBindVertexArray(0);
}

void GlMesh::BindInstances(GLuint buffer, size_t offsetBytes) const
{
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (GLuint c = 0; c < 4; ++c) {
        // A matrix takes four attributes, one for each 16-byte column, at offsets 0, 16, 32 and
        // 48.
        glVertexAttribPointer(8 + c, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                              reinterpret_cast<const void*>(offsetBytes + c * sizeof(glm::vec4)));
        glVertexAttribDivisor(8 + c, 1);
    }
}

} // namespace engine
