#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class GameObject;
class Rigidbody;
} // namespace engine

namespace korvan {

// Shows an explosion on a prop: its visuals on, its intact mesh off, its
// body frozen and, on a traffic vehicle, the vehicle's colliders gone.
class ExplosionTrigger : public engine::Component {
public:
    engine::Ref<engine::GameObject> meshToHide;
    engine::Rigidbody* rbody = nullptr;
    engine::Ref<engine::GameObject> FX;

    static void RegisterFields(engine::ComponentFields<ExplosionTrigger>& f)
    {
        f.Field("meshToHide", &ExplosionTrigger::meshToHide);
        f.Field("FX", &ExplosionTrigger::FX);
        f.Method("Explode", &ExplosionTrigger::Explode);
    }

    void Explode();

    void Awake() override;
    void OnEnable() override;
};

} // namespace korvan
