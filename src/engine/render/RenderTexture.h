#pragma once

#include <memory>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

class Camera;

// A picture cameras draw into (photo mode, previews), with a depth buffer
// when `depth` is above 0. It has no CPU pixels: read it back with
// Screenshot::Read. Materials may draw with it like any texture.
class RenderTexture : public Texture {
public:
    // Sizes below 1 are taken as 1; depth is 0, 16 or 24 bits.
    RenderTexture(int width, int height, int depth = 24);
    ~RenderTexture() override;

    int depth() const { return depth_; }
    bool valid() const override { return width_ > 0 && height_ > 0; }
    // A new size (the GPU storage is remade on next use).
    void Resize(int width, int height);

    // Frees the GPU storage and detaches every camera that draws into it
    // (they draw to the screen again), so none is left pointing at a
    // target that is gone. It may be used again afterwards.
    void Release();

    // The cameras that draw into it (kept by Camera::SetTargetTexture).
    const std::vector<Camera*>& cameras() const { return cameras_; }

private:
    friend class Camera;
    int depth_ = 24;
    std::vector<Camera*> cameras_;
};

using RenderTextureRef = std::shared_ptr<RenderTexture>;

} // namespace engine
