#pragma once

#include <map>
#include <string>

#include "engine/animation/AnimatorController.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class Animator;
class GameObject;
class MeshFilter;
} // namespace engine

namespace korvan {

// A purely animated extra (an onlooker at the kerb): it plays its animation
// controller at its own speed, can be given another controller, and can
// wear another look's meshes, taken by the names of its mesh filters.
class Bystander : public engine::Component {
public:
    float animatorSpeed = 1.0f;
    // Its mesh filters by object name (inactive ones too), built on first use.
    std::map<std::string, engine::MeshFilter*> meshFilterMap;

    static void RegisterFields(engine::ComponentFields<Bystander>& f)
    {
        f.Field("animatorSpeed", &Bystander::animatorSpeed);
    }

    engine::Animator* animator();
    void SetAnimationController(engine::AnimatorControllerRef controller);
    // Every mesh filter below `skin` (inactive ones too) whose object's name
    // one of its own filters has gives that filter its mesh.
    void Skin(engine::GameObject& skin);

    void Awake() override;

private:
    engine::Animator* animator_ = nullptr;
    bool mapped_ = false;
};

} // namespace korvan
