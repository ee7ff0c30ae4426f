/*
 * Creates and frees the texture that the listed cameras draw into. UpdateTargetScale replaces the
 * texture, and disabling or destroying the component releases it through ReleaseTarget. After a
 * disable, UpdateTargetScale has to be called again to get a new texture.
 */
#include "ui/RenderTargetCamera.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Screen.h"
#include "engine/ui/RawImage.h"

namespace korvan {

RenderTargetCamera* RenderTargetCamera::instance = nullptr;

void RenderTargetCamera::Awake()
{
    instance = this;
}

void RenderTargetCamera::Start()
{
    if (test)
        UpdateTargetScale(0.5f);
}

void RenderTargetCamera::OnDestroy()
{
    ReleaseTarget();
    if (instance == this)
        instance = nullptr;
}

void RenderTargetCamera::ReleaseTarget()
{
    // Makes a repeated release harmless, as when OnDisable has already freed the texture before
    // OnDestroy runs.
    if (!target)
        return;
    // Cameras are detached before the texture goes, so none renders into
    // storage that no longer exists.
    for (auto& camera : targetCameras) {
        // A camera that has since been given another texture keeps it.
        if (engine::Camera* c = camera.Get(); c && c->targetTexture() == target)
            c->SetTargetTexture(nullptr);
    }
    target->Release();
    target.reset();
}

void RenderTargetCamera::UpdateTargetScale(float scale)
{
    // The test flag overrides the caller's scale, even a scale of 1, so the feature cannot be
    // switched off while it is set.
    if (test)
        scale = 0.5f;
    else if (scale == 1.0f) {
        if (instance == this)
            instance = nullptr;
        // Deactivating the object leads to OnDisable, which releases any texture still held.
        gameObject()->SetActive(false);
        return;
    }
    const int width = engine::Screen::width();
    const int height = engine::Screen::height();
    screenRes = glm::vec3(static_cast<float>(width), static_cast<float>(height), 0.0f);
    ReleaseTarget();
    // The casts drop fractions: scale 0.5 on a width of 1125 gives 562.
    target = std::make_shared<engine::RenderTexture>(static_cast<int>(scale * static_cast<float>(width)),
                                                     static_cast<int>(scale * static_cast<float>(height)), 24);
    for (auto& camera : targetCameras) {
        if (engine::Camera* c = camera.Get())
            c->SetTargetTexture(target);
    }
    if (canvasImage)
        canvasImage->gameObject()->SetActive(true);
}

} // namespace korvan
