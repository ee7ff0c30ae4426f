#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "engine/render/Camera.h"

namespace engine {

RenderTexture::RenderTexture(int width, int height, int depth) : depth_(depth <= 0 ? 0 : depth <= 16 ? 16 : 24)
{
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    mipmaps = false;
    wrapMode = TextureWrapMode::Clamp;
}

RenderTexture::~RenderTexture()
{
    // Cameras hold their target, so none is left here; clear any pointer
    // all the same.
    for (Camera* c : cameras_)
        c->target_.reset();
}

void RenderTexture::Resize(int width, int height)
{
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    ++version_;
}

void RenderTexture::Release()
{
    // Detach first: a camera never keeps a target whose storage is gone.
    // Keep ourselves alive while the cameras let go.
    std::vector<Camera*> cams = std::move(cameras_);
    cameras_.clear();
    std::vector<RenderTextureRef> holds;
    for (Camera* c : cams) {
        holds.push_back(std::move(c->target_));
        c->target_.reset();
    }
    ReleaseGpu();
    ++version_;
}

} // namespace engine
