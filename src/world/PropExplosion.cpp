/*
 * Bursts a prop into its child rigidbodies and puts them back for reuse. Explode hides the shell,
 * then frees and throws the pieces, whose collisions follow after a delay. Reset runs at each
 * enable and restores the poses recorded at the first burst.
 */
#include "world/PropExplosion.h"

#include "core/SessionTally.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

void PropExplosion::Explode()
{
    SessionTally::Add("prop-explosions");
    exploded_ = true;
    if (engine::GameObject* s = shell.Get())
        s->SetActive(false);
    // The pieces are gathered once, before they first move, so later bursts keep the original
    // poses. The three lists share their indices.
    if (props.empty()) {
        props = GetComponentsInChildren<engine::Rigidbody>(true);
        for (engine::Rigidbody* p : props) {
            p->SetKinematic(true);
            p->SetDetectCollisions(false);
            startPositions.push_back(p->transform()->localPosition());
            startRotations.push_back(p->transform()->localRotation());
        }
    }
    const glm::vec3 at = transform()->TransformPoint(origin);
    for (engine::Rigidbody* p : props) {
        // A kinematic body ignores forces, so each piece is freed before it is thrown.
        p->SetKinematic(false);
        p->AddExplosionForce(explosionForce, at, explosionRadius, 0.0f, engine::ForceMode::Force);
    }
    if (isActiveAndEnabled())
        StartTask(EnableCollisions(collisionEnableDelay));
}

engine::Task PropExplosion::EnableCollisions(float delay)
{
    co_await engine::WaitSeconds(delay);
    for (engine::Rigidbody* p : props)
        p->SetDetectCollisions(true);
}

void PropExplosion::Reset()
{
    // Before the first burst no poses are recorded, so there is nothing to put back.
    if (props.empty())
        return;
    exploded_ = false;
    if (engine::GameObject* s = shell.Get())
        s->SetActive(true);
    engine::Transform* holder = payload.Get();
    for (size_t i = 0; i < props.size(); ++i) {
        engine::Rigidbody* p = props[i];
        // Only pieces still directly under `payload` are restored; one moved to another parent
        // keeps its pose and motion.
        if (!holder || p->transform()->parent() != holder)
            continue;
        p->SetKinematic(true);
        p->SetDetectCollisions(false);
        p->transform()->SetLocalPosition(startPositions[i]);
        p->transform()->SetLocalRotation(startRotations[i]);
        p->SetVelocity(glm::vec3(0.0f));
        p->SetAngularVelocity(glm::vec3(0.0f));
    }
}

} // namespace korvan
