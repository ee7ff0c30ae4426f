/*
 * Looks up one of the scroll controller's materials by index and puts it on the sibling renderer
 * as its shared material, reporting false when the controller, renderer or material is absent.
 */
#include "rider/GetScrollMaterial.h"

#include "core/SessionTally.h"
#include "engine/render/RendererComponent.h"
#include "rider/MaterialScrollController.h"

namespace korvan {

bool GetScrollMaterial::Apply()
{
    MaterialScrollController* controller = MaterialScrollController::instance;
    auto* renderer = GetComponent<engine::RendererComponent>();
    if (!controller || !renderer)
        return false;
    engine::MaterialRef mat = controller->GetMaterial(materialIndex);
    if (!mat)
        return false;
    // Apply can run twice for one object, so the comparison avoids setting and tallying the same
    // material again.
    if (renderer->sharedMaterial() != mat) {
        renderer->SetSharedMaterial(mat);
        SessionTally::Add("scrolled-materials");
    }
    return true;
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<GetScrollMaterial>("GetScrollMaterial"), true);
}

} // namespace korvan
