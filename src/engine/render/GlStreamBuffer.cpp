/*
 * Keeps a GL buffer in step with CPU bytes and counts what is sent. Fill drops a name whose
 * context is gone, makes one when needed, compares with the kept copy, and on a difference renews
 * the storage and adds to the two process-wide counters. The GL name travels with the id of its
 * context, which Release consults before deleting.
 */
#include "engine/render/GlStreamBuffer.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "engine/render/GlContext.h"

namespace engine {

namespace {
// Relaxed order is enough: each counter is a lone tally and publishes no other data, so a reader
// may see one move before the other.
std::atomic<uint64_t> uploadCount{0};
std::atomic<uint64_t> uploadBytes{0};
} // namespace

GlStreamBuffer::GlStreamBuffer(GLenum usage, bool keepCopy) : usage_(usage), keepCopy_(keepCopy) {}

GlStreamBuffer::~GlStreamBuffer()
{
    Release();
}

// Zeroing the source's name leaves its destructor nothing to delete.
GlStreamBuffer::GlStreamBuffer(GlStreamBuffer&& other) noexcept
    : usage_(other.usage_), keepCopy_(other.keepCopy_), id_(std::exchange(other.id_, 0)),
      capacity_(std::exchange(other.capacity_, 0)), size_(std::exchange(other.size_, 0)),
      filled_(std::exchange(other.filled_, false)), context_(std::exchange(other.context_, 0)),
      copy_(std::move(other.copy_))
{
}

GlStreamBuffer& GlStreamBuffer::operator=(GlStreamBuffer&& other) noexcept
{
    if (this != &other) {
        // Frees the old GL name before it is overwritten, else it would leak.
        Release();
        usage_ = other.usage_;
        keepCopy_ = other.keepCopy_;
        id_ = std::exchange(other.id_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
        filled_ = std::exchange(other.filled_, false);
        context_ = std::exchange(other.context_, 0);
        copy_ = std::move(other.copy_);
    }
    return *this;
}

void GlStreamBuffer::Release()
{
    // A dead context took its buffers along; the same number in a newer one may name another
    // buffer.
    if (id_ && GlContext::IsLive(context_))
        glDeleteBuffers(1, &id_);
    id_ = 0;
    capacity_ = size_ = 0;
    filled_ = false;
    context_ = 0;
    copy_.clear();
    copy_.shrink_to_fit();
}

bool GlStreamBuffer::Fill(GLenum target, const void* data, size_t bytes)
{
    if (id_ && !GlContext::IsLive(context_)) {
        // Made in a context that is gone: its name means nothing here.
        id_ = 0;
        capacity_ = size_ = 0;
        filled_ = false;
    }
    if (!id_) {
        glGenBuffers(1, &id_);
        context_ = GlContext::current();
    }
    // Bound before the comparison, since callers rely on the binding even when nothing is sent.
    glBindBuffer(target, id_);
    if (keepCopy_ && filled_ && bytes == size_ && (bytes == 0 || std::memcmp(copy_.data(), data, bytes) == 0))
        return false;

    // GL storage of zero bytes is allowed, but a draw reading it is not:
    // keep at least one matrix's worth.
    const size_t need = bytes < 64 ? 64 : bytes;
    if (need > capacity_) {
        // On a fresh buffer 100 bytes make 128, and 200 bytes make 256.
        size_t grown = capacity_ ? capacity_ : 64;
        while (grown < need)
            grown *= 2;
        capacity_ = grown;
    }
    glBufferData(target, static_cast<GLsizeiptr>(capacity_), nullptr, usage_);
    if (bytes)
        glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    size_ = bytes;
    filled_ = true;
    if (keepCopy_) {
        const auto* from = static_cast<const uint8_t*>(data);
        copy_.assign(from, from + bytes);
    }
    if (bytes)
        NoteUpload(bytes);
    return true;
}

uint64_t GlStreamBuffer::uploads()
{
    return uploadCount.load(std::memory_order_relaxed);
}

uint64_t GlStreamBuffer::uploadedBytes()
{
    return uploadBytes.load(std::memory_order_relaxed);
}

void GlStreamBuffer::NoteUpload(size_t bytes)
{
    uploadCount.fetch_add(1, std::memory_order_relaxed);
    uploadBytes.fetch_add(bytes, std::memory_order_relaxed);
}

} // namespace engine
