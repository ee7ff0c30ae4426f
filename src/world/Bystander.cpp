/*
 * Sets up an animated figure's speed, controller and meshes, looking up its components on first
 * need.
 */
#include "world/Bystander.h"

#include "engine/animation/Animator.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/GameObject.h"

namespace korvan {

void Bystander::Awake()
{
    if (engine::Animator* a = animator())
        a->SetSpeed(animatorSpeed);
}

engine::Animator* Bystander::animator()
{
    // Looked up again until found, so callers may come before Awake.
    if (!animator_)
        animator_ = GetComponent<engine::Animator>();
    return animator_;
}

void Bystander::SetAnimationController(engine::AnimatorControllerRef controller)
{
    if (engine::Animator* a = animator())
        a->SetController(std::move(controller));
}

void Bystander::Skin(engine::GameObject& skin)
{
    // A flag, not an empty map, marks the search as done, so a figure without filters is not
    // searched again. With duplicate names the last filter wins.
    if (!mapped_) {
        mapped_ = true;
        for (engine::MeshFilter* f : GetComponentsInChildren<engine::MeshFilter>(true))
            meshFilterMap[f->gameObject()->name()] = f;
    }
    for (engine::MeshFilter* f : skin.GetComponentsInChildren<engine::MeshFilter>(true)) {
        auto it = meshFilterMap.find(f->gameObject()->name());
        if (it != meshFilterMap.end())
            it->second->SetSharedMesh(f->sharedMesh());
    }
}

} // namespace korvan

namespace korvan {
namespace {
// The comma expression exists to run the registration during static initialisation.
const bool registeredByName = (engine::ComponentRegistry::Register<Bystander>("Bystander"), true);
}
} // namespace korvan
