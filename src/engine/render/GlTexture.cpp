/*
 * Copies CPU-side pictures into GL objects, which hang on the picture itself as its handle. Get
 * drops a handle from another context, makes an empty one when there is none, and calls Upload
 * when the recorded version differs from the picture's. Upload picks the kind of texture, fills
 * its levels, sets the sampling and, for a render texture, attaches the frame buffer.
 */
#include "engine/render/GlTexture.h"

#include <algorithm>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/Cubemap.h"
#include "engine/render/GlContext.h"
#include "engine/render/RenderTexture.h"

namespace engine {

// The names mean something only in the context that made them; in a newer one the same numbers may
// belong to other objects.
GlTexture::~GlTexture()
{
    if (!GlContext::IsLive(context_))
        return;
    if (framebuffer)
        glDeleteFramebuffers(1, &framebuffer);
    if (depthbuffer)
        glDeleteRenderbuffers(1, &depthbuffer);
    if (id)
        glDeleteTextures(1, &id);
}

namespace {
// The mipmap levels below the first, each the box average of the one above
// (made here rather than by the driver, whose mipmap generation a software
// driver builds on first use, stalling that frame; the pictures are small).
void UploadSmallerLevels(GLenum face, const std::vector<Color32>& top, int w, int h)
{
    std::vector<Color32> above = top;
    // Runs down to 1x1, as GL asks of a full mipmap chain: 5x3 gives 2x1, then 1x1.
    for (int level = 1; w > 1 || h > 1; ++level) {
        const int nw = std::max(1, w / 2);
        const int nh = std::max(1, h / 2);
        std::vector<Color32> below(static_cast<size_t>(nw) * static_cast<size_t>(nh));
        for (int y = 0; y < nh; ++y) {
            // The clamp matters once a side has shrunk to 1: with h = 1 both rows are row 0, which
            // is then averaged with itself.
            const int y0 = std::min(2 * y, h - 1);
            const int y1 = std::min(2 * y + 1, h - 1);
            for (int x = 0; x < nw; ++x) {
                const int x0 = std::min(2 * x, w - 1);
                const int x1 = std::min(2 * x + 1, w - 1);
                const Color32* quad[4] = {&above[static_cast<size_t>(y0) * static_cast<size_t>(w) + static_cast<size_t>(x0)],
                                          &above[static_cast<size_t>(y0) * static_cast<size_t>(w) + static_cast<size_t>(x1)],
                                          &above[static_cast<size_t>(y1) * static_cast<size_t>(w) + static_cast<size_t>(x0)],
                                          &above[static_cast<size_t>(y1) * static_cast<size_t>(w) + static_cast<size_t>(x1)]};
                auto mean = [&](uint8_t Color32::*channel) {
                    // Summed as int because four channels reach 1020; adding 2 rounds to nearest,
                    // so 10, 10, 11, 11 (sum 42) gives 11.
                    const int sum = (*quad[0]).*channel + (*quad[1]).*channel + (*quad[2]).*channel + (*quad[3]).*channel;
                    return static_cast<uint8_t>((sum + 2) / 4);
                };
                below[static_cast<size_t>(y) * static_cast<size_t>(nw) + static_cast<size_t>(x)] =
                    Color32{mean(&Color32::r), mean(&Color32::g), mean(&Color32::b), mean(&Color32::a)};
            }
        }
        glTexImage2D(face, level, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, below.data());
        above = std::move(below);
        w = nw;
        h = nh;
    }
}
} // namespace

GlTexture* GlTexture::Get(const Texture& texture)
{
    if (!texture.valid())
        return nullptr;
    // The handle and its version are only a cache on the picture, so a const texture can still be
    // given one.
    Texture& t = const_cast<Texture&>(texture);
    auto* gl = dynamic_cast<GlTexture*>(t.gpu.get());
    if (gl && gl->context_ != GlContext::current()) {
        // Dropping the handle may destroy the object `gl` points to, so the pointer is cleared at
        // once.
        t.ReleaseGpu();
        gl = nullptr;
    }
    if (!gl) {
        auto made = std::make_shared<GlTexture>();
        gl = made.get();
        t.gpu = std::move(made);
        // The new handle holds no picture yet, so the version noted for the former one must not
        // carry over.
        t.gpuVersion = 0;
    }
    if (t.gpuVersion != t.version()) {
        gl->Upload(t);
        t.gpuVersion = t.version();
    }
    return gl;
}

void GlTexture::Upload(const Texture& texture)
{
    context_ = GlContext::current();
    const auto* cube = dynamic_cast<const Cubemap*>(&texture);
    const auto* rt = dynamic_cast<const RenderTexture*>(&texture);
    const GLenum want = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // GL ties a name to the target it is first bound to, so a change of kind needs a new name.
    if (id && target != want) {
        glDeleteTextures(1, &id);
        id = 0;
    }
    target = want;
    if (!id)
        glGenTextures(1, &id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(target, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int w = texture.width();
    const int h = texture.height();
    // A render texture is drawn by the GPU and has no CPU pixels to average.
    const bool mips = texture.mipmaps && !rt;
    if (cube) {
        // Cube faces are stored from the top row down (as pictures are read),
        // unlike 2D textures.
        std::vector<Color32> flipped(static_cast<size_t>(w) * static_cast<size_t>(w));
        // 5-6-5 where the context has it (the ES2 formats), else the
        // 5-5-5 every context has.
        static const bool has565 = epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_ES2_compatibility");
        const GLint internal =
            cube->format == Cubemap::PixelFormat::RGB565 ? (has565 ? GL_RGB565 : GL_RGB5) : GL_RGB8;
        // The six face targets are consecutive values in the order +X, -X, +Y, -Y, +Z, -Z, so face
        // f must follow that order.
        for (int f = 0; f < 6; ++f) {
            const auto& src = cube->face(f);
            // Turns the rows over: with w = 4, row 0 takes source row 3.
            for (int y = 0; y < w; ++y)
                std::copy_n(src.begin() + static_cast<std::ptrdiff_t>(w - 1 - y) * w, w,
                            flipped.begin() + static_cast<std::ptrdiff_t>(y) * w);
            glTexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, internal, w, w, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, flipped.data());
            if (mips)
                UploadSmallerLevels(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), flipped, w, w);
        }
    } else {
        // Null pixels only reserve storage, so a render texture's contents are undefined until
        // something is drawn into it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rt ? nullptr : texture.pixels().data());
        if (mips)
            UploadSmallerLevels(GL_TEXTURE_2D, texture.pixels(), w, h);
    }
    const bool point = texture.filterMode == FilterMode::Point;
    // Set in every case: GL's default minifying filter reads mipmaps, and a texture without them
    // would count as incomplete.
    GLint minFilter = point ? GL_NEAREST : GL_LINEAR;
    if (mips)
        minFilter = point ? GL_NEAREST_MIPMAP_NEAREST
                          : texture.filterMode == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    // Repeating on a cube would blend a face's edge with its own opposite edge.
    const GLint wrap = cube || texture.wrapMode == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    if (cube)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);

    if (rt) {
        if (!framebuffer)
            glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // Attached again at each upload, because `id` may be new while the frame buffer is kept.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, 0);
        if (rt->depth() > 0) {
            if (!depthbuffer)
                glGenRenderbuffers(1, &depthbuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, depthbuffer);
            // A depth of 16 gets 16 bits; other positive depths get 24.
            glRenderbufferStorage(GL_RENDERBUFFER, rt->depth() == 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthbuffer);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::Error("render texture \"" + texture.name + "\": the frame buffer is incomplete");
        // Goes back to frame buffer 0, not to the one bound before, so a caller drawing into
        // another target must bind it again.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

} // namespace engine
