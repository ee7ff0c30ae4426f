#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <epoxy/gl.h>

namespace engine {

// A GL buffer the CPU refills (instance matrices, bone palettes, the UI
// canvas's vertices). A fill whose bytes match what the buffer already
// holds sends nothing; any other fill orphans the old storage (frames still
// in flight keep reading it, the driver frees it after them) and writes the
// bytes into fresh storage. The storage grows by doubling and never shrinks,
// so a buffer whose size wobbles is not reallocated at every size.
//
// A buffer that keeps no copy (`keepCopy` false) cannot tell a repeated fill
// and sends every one: for data whose owner already knows when it changed.
class GlStreamBuffer {
public:
    explicit GlStreamBuffer(GLenum usage = GL_STREAM_DRAW, bool keepCopy = true);
    ~GlStreamBuffer();
    GlStreamBuffer(GlStreamBuffer&& other) noexcept;
    GlStreamBuffer& operator=(GlStreamBuffer&& other) noexcept;
    GlStreamBuffer(const GlStreamBuffer&) = delete;
    GlStreamBuffer& operator=(const GlStreamBuffer&) = delete;

    // Binds the buffer to `target` and leaves it bound; fills it with `bytes`
    // bytes from `data` unless it holds those already. Needs a current
    // context. True when bytes were sent.
    bool Fill(GLenum target, const void* data, size_t bytes);
    // The GL name (0 before the first fill).
    GLuint id() const { return id_; }
    // Frees the GL object (with its context current) and forgets the copy.
    void Release();

    // Every fill that sent bytes, and those bytes, since the process began
    // (mesh uploads count here too): what the renderer reports per frame.
    static uint64_t uploads();
    static uint64_t uploadedBytes();
    static void NoteUpload(size_t bytes);

private:
    GLenum usage_;
    bool keepCopy_;
    GLuint id_ = 0;
    size_t capacity_ = 0;
    size_t size_ = 0;
    bool filled_ = false;
    uint64_t context_ = 0;
    std::vector<uint8_t> copy_;
};

} // namespace engine
