/*
 * Records a prop's pose and motion on enable and restores them on disable. In between, the first
 * contact with something other than static scenery raises the collision event if the body is
 * dynamic, and for a body that is not mobile starts two per-frame watches. TipWatch reports
 * tipping, while RestWatch re-arms the first-contact flag.
 */
#include "world/SectionRigidBody.h"

#include <glm/geometric.hpp>

#include "core/Layers.h"
#include "core/SessionTally.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

int SectionRigidBody::staticEnvironment = (1 << Layers::ENVIRONMENT) | (1 << Layers::HAZARD) | (1 << Layers::GRIND);

void SectionRigidBody::ResetStatics()
{
    staticEnvironment = (1 << Layers::ENVIRONMENT) | (1 << Layers::HAZARD) | (1 << Layers::GRIND);
}

void SectionRigidBody::Awake() { rb = GetComponent<engine::Rigidbody>(); }

void SectionRigidBody::OnEnable()
{
    hasCollided = false;
    hasTippedOver = false;
    // The world-space up is the reference for tipping, so a prop placed on a slope is measured
    // against its own starting tilt.
    startUp = transform()->up();
    startPosition = transform()->localPosition();
    startRotation = transform()->localRotation();
    if (rb) {
        startKinematic = rb->isKinematic();
        startVelocity = rb->velocity();
        startAngularVelocity = rb->angularVelocity();
    }
}

void SectionRigidBody::OnDisable()
{
    transform()->SetLocalPosition(startPosition);
    transform()->SetLocalRotation(startRotation);
    if (rb) {
        rb->SetKinematic(startKinematic);
        // Velocities are put back only on a body that started dynamic, after its kinematic flag is
        // restored.
        if (!startKinematic) {
            rb->SetVelocity(startVelocity);
            rb->SetAngularVelocity(startAngularVelocity);
        }
    }
}

void SectionRigidBody::OnCollisionEnter(const engine::Collision& collision)
{
    if (collision.gameObject)
        Collided(collision.gameObject->layer());
}

void SectionRigidBody::Collided(int layer)
{
    if ((staticEnvironment & (1 << layer)) != 0 || !gameObject()->activeInHierarchy())
        return;
    // Done ahead of the first-contact test, so a later knock can also free a body that has become
    // kinematic again.
    if (nonKinematicOnCollision && rb)
        rb->SetKinematic(false);
    if (hasCollided)
        return;
    hasCollided = true;
    const bool dynamic = rb && !rb->isKinematic();
    if (dynamic) {
        OnKinmaticCollision.Invoke();
        SessionTally::Add("section-bodies.woken");
    }
    if (!dynamic || isMobile)
        return;
    for (auto& o : disableOnTip)
        if (engine::GameObject* go = o.Get())
            go->SetActive(false);
    StartTask(TipWatch());
    StartTask(RestWatch());
}

engine::Task SectionRigidBody::TipWatch()
{
    while (true) {
        if (hasTippedOver)
            co_return;
        // For unit vectors the dot product is the cosine of the tilt, so 0.9 means about 26
        // degrees from the starting up. The flag stays set until the next enable, so several
        // watches still raise one event.
        if (glm::dot(transform()->up(), startUp) < TIP_POINT) {
            hasTippedOver = true;
            OnTipOver.Invoke();
            SessionTally::Add("section-bodies.tipped");
            co_return;
        }
        co_await engine::NextFrame();
    }
}

engine::Task SectionRigidBody::RestWatch()
{
    if (!rb || rb->isKinematic())
        co_return;
    while (true) {
        // Waits a frame before the first look at the velocity, giving the knock time to set the
        // body moving.
        co_await engine::NextFrame();
        if (rb->isKinematic())
            co_return;
        if (rb->velocity() == glm::vec3(0.0f)) {
            // At rest: the next knock counts as a first one again.
            hasCollided = false;
            rb->SetKinematic(false);
            co_return;
        }
    }
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<SectionRigidBody>("SectionRigidBody"), true);
}

} // namespace korvan
