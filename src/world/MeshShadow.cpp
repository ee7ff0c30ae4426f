/*
 * Places the shadow by casting a ray from its own node and moving that node onto the hit. Awake
 * ties it to the knock-loose events of its ancestors, OnEnable does the first placement and may
 * start the repeating task, and RemoveShadow hides the renderer when an event fires.
 */
#include "world/MeshShadow.h"

#include "engine/base/Quaternion.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "ui/IUngroundable.h"

namespace korvan {

void MeshShadow::Awake()
{
    shadowRenderer = GetComponent<engine::MeshRenderer>();
    engine::Transform* root = prop ? prop.Get() : transform();
    // The handlers hold a Ref and check it, since an event may fire after this shadow is gone.
    engine::Ref<MeshShadow> self(this);
    for (engine::Transform* t = root; t; t = t->parent())
        for (engine::Component* c : t->gameObject()->GetComponents<engine::Component>())
            if (auto* u = dynamic_cast<IUngroundable*>(c))
                u->onUnground().Subscribe([self] {
                    if (MeshShadow* s = self.Get())
                        s->RemoveShadow();
                });
}

void MeshShadow::OnEnable()
{
    if (shadowRenderer)
        shadowRenderer->SetEnabled(true);
    if (groundOnEnable)
        Ground();
    if (updateGroundAlignment)
        StartTask(Follow());
}

// Rearms RemoveShadow, which acts once per enabled period.
void MeshShadow::OnDisable() { isUnshadowed = false; }

engine::Task MeshShadow::Follow()
{
    while (true) {
        Ground();
        // updateRate is a pause in seconds: 0.25 means about four casts a second.
        co_await engine::WaitSeconds{updateRate};
    }
}

void MeshShadow::Ground()
{
    engine::RaycastHit hit;
    // Starting 1 above the node, the ray of 6 reaches 5 below it.
    const glm::vec3 from = transform()->position() + glm::vec3(0.0f, RAYCAST_HEIGHT, 0.0f);
    const bool grounded = engine::Physics::Raycast(from, glm::vec3(0.0f, -1.0f, 0.0f), hit, RAYCAST_DISTANCE,
                                                   GROUND_LAYER_MASK, engine::QueryTriggerInteraction::Ignore);
    if (grounded) {
        transform()->SetRotation(engine::Quaternion::FromToRotation(glm::vec3(0.0f, 0.0f, 1.0f), hit.normal));
        // Lifted slightly along the normal so the shadow does not flicker against the surface.
        transform()->SetPosition(hit.point + hit.normal * GROUND_OFFSET);
    }
    if (shadowRenderer)
        shadowRenderer->SetEnabled(grounded);
}

void MeshShadow::RemoveShadow()
{
    if (isUnshadowed)
        return;
    isUnshadowed = true;
    if (shadowRenderer)
        shadowRenderer->SetEnabled(false);
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<MeshShadow>("MeshShadow"), true);
}

} // namespace korvan
