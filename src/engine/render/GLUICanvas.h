#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/scene/UICanvas.h"

namespace engine {

class GlRenderer;
class GlStreamBuffer;
class Texture;

// The UI canvas over OpenGL 3.3 (core profile): draws the items of the
// frame over whatever is in the bound framebuffer, lowest `sortingOrder`
// first and, within one order, in submission order. The frame's items are
// those submitted since the last EndFrame: between BeginFrame and the
// renderer's overlay pass, or earlier in the frame (LateUpdate) alike.
//
// Coordinates are canvas pixels from the bottom-left corner; the canvas is
// stretched over the framebuffer it draws into. `transform` moves an item's
// vertices; `clipRect` (x, y, width, height in canvas pixels, untransformed)
// cuts it by the scissor. Texture coordinates (0, 0) are a picture's
// bottom-left corner for both kinds of picture (a UITexture's first,
// top row is at v = 1). An item is coloured vertex colour × picture, blended
// by its alpha; the target's alpha gathers coverage (premultiplied), so a
// canvas drawn into a cleared render target can be composited later.
//
// Pictures: `image` when set (uploaded again whenever its version changes),
// else `texture` by resource path (Texture::Load; a picture that failed to
// decode hides its item), else plain white. GPU objects are made on the
// first Draw with the GL context current and freed by ReleaseGpu (the
// destructor frees them only while that context is still current).
class GLUICanvas final : public UICanvas {
public:
    GLUICanvas();
    ~GLUICanvas() override;
    GLUICanvas(const GLUICanvas&) = delete;
    GLUICanvas& operator=(const GLUICanvas&) = delete;

    // The canvas size; 0 × 0 (the default) follows the screen's size.
    glm::vec2 size() const override;
    void SetSize(int width, int height);

    void BeginFrame() override {}
    void Submit(const UIDrawItem& item) override;
    // The frame is drawn: its items go.
    void EndFrame() override;

    // Draws this frame's items into the bound framebuffer of that many pixels.
    void Draw(int framebufferWidth, int framebufferHeight);
    // Draws over every frame of the renderer, after its cameras. The canvas
    // must outlive the renderer's frames.
    void AttachTo(GlRenderer& renderer);
    // Items waiting for Draw.
    size_t pendingCount() const { return items_.size(); }

    // Frees the GL objects (with the context current).
    void ReleaseGpu();

private:
    struct GpuPicture {
        unsigned int id = 0;
        uint64_t version = 0;
    };
    unsigned int PictureFor(const UIDrawItem& item, bool& drawable);
    unsigned int Upload(GpuPicture& slot, int width, int height, const uint8_t* rgba, bool flipRows, bool filtered,
                        bool repeat);
    void MakeGpu();

    std::vector<UIDrawItem> items_;
    int width_ = 0;
    int height_ = 0;

    bool gpuReady_ = false;
    uint64_t context_ = 0;
    unsigned int program_ = 0;
    unsigned int vao_ = 0;
    // Refilled only when the frame's geometry differs from the last one.
    std::unique_ptr<GlStreamBuffer> vbo_;
    std::unique_ptr<GlStreamBuffer> ibo_;
    unsigned int white_ = 0;
    int projectionLocation_ = -1;
    int textureLocation_ = -1;
    std::map<const UITexture*, std::pair<std::weak_ptr<const UITexture>, GpuPicture>> images_;
    std::map<const Texture*, std::pair<std::weak_ptr<const Texture>, GpuPicture>> textures_;
};

} // namespace engine
