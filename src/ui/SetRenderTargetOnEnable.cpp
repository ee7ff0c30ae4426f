/*
 * Hands the camera on its object the owner's target, read afresh at each enable; without an owner
 * or a camera it does nothing.
 */
#include "ui/SetRenderTargetOnEnable.h"

#include "engine/render/Camera.h"
#include "engine/scene/ComponentRegistry.h"
#include "ui/RenderTargetCamera.h"

namespace korvan {

void SetRenderTargetOnEnable::OnEnable()
{
    RenderTargetCamera* owner = RenderTargetCamera::instance;
    auto* camera = GetComponent<engine::Camera>();
    if (!owner || !camera)
        return;
    camera->SetTargetTexture(owner->GetTarget());
}

namespace {
// The comma expression gives a value to initialize, so registration runs during static
// initialization.
const bool registeredByName =
    (engine::ComponentRegistry::Register<SetRenderTargetOnEnable>("SetRenderTargetOnEnable"), true);
}

} // namespace korvan
