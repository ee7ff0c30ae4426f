#pragma once

#include <epoxy/gl.h>

#include "engine/render/Texture.h"

namespace engine {

// The GPU copy of a Texture, a Cubemap (a cube map texture) or a
// RenderTexture (a colour texture with a frame buffer and, when asked, a
// depth buffer).
class GlTexture final : public Texture::GpuHandle {
public:
    ~GlTexture() override;

    // The texture's copy, uploaded or remade when it changed; null when the
    // texture is not valid. Needs a current context.
    static GlTexture* Get(const Texture& texture);

    GLuint id = 0;
    GLenum target = GL_TEXTURE_2D;
    GLuint framebuffer = 0; // render textures only
    GLuint depthbuffer = 0;

private:
    void Upload(const Texture& texture);
    uint64_t context_ = 0;
};

} // namespace engine
