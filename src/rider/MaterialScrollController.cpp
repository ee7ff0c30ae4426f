/*
 * Clones the configured materials in Awake and moves only the clones, so the materials in `mats`
 * keep their own offsets. Other code reaches the clones through the static instance and
 * GetMaterial, which has nothing to hand out before Awake has run.
 */
#include "rider/MaterialScrollController.h"

#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"

namespace korvan {

MaterialScrollController* MaterialScrollController::instance = nullptr;

void MaterialScrollController::Awake()
{
    instance = this;
    clonedMats.clear();
    for (const MaterialScrollInfo& entry : mats) {
        MaterialScrollInfo copy;
        // An entry without a material gets a blank one, so an index means the same entry in both
        // lists. The offset is not copied and starts at zero.
        copy.mat = entry.mat ? entry.mat->Clone() : std::make_shared<engine::Material>();
        copy.uvAnimationRate = entry.uvAnimationRate;
        clonedMats.push_back(std::move(copy));
    }
}

engine::MaterialRef MaterialScrollController::GetMaterial(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= clonedMats.size())
        return nullptr;
    return clonedMats[static_cast<size_t>(index)].mat;
}

void MaterialScrollController::LateUpdate()
{
    if (mats.empty()) {
        gameObject()->SetActive(false);
        return;
    }
    const float dt = engine::Time::DeltaTime();
    for (MaterialScrollInfo& copy : clonedMats)
        copy.Advance(dt);
}

void MaterialScrollController::OnDestroy()
{
    // A controller that woke later may have taken over the pointer, and it must survive this one's
    // end.
    if (instance == this)
        instance = nullptr;
}

namespace {
const bool registeredByName =
    (engine::ComponentRegistry::Register<MaterialScrollController>("MaterialScrollController"), true);
}

} // namespace korvan
