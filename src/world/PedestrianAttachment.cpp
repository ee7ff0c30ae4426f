/*
 * Switches a carried object between two modes: pinned to its holder as a kinematic body without
 * collisions, or loose in the world under physics. The home parent and local pose are recorded
 * once, and Reset returns the object to them. The pedestrian's events drive both changes, through
 * handlers that hold an engine::Ref and check that the attachment still exists before using it.
 */
#include "world/PedestrianAttachment.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "world/PedestrianController.h"

namespace korvan {

void PedestrianAttachment::Setup()
{
    // Awake and every OnEnable come through here; without the guard a later enable could record a
    // dropped pose as home.
    if (bInit)
        return;
    bInit = true;
    homeParent = transform()->parent();
    homePosition = transform()->localPosition();
    homeRotation = transform()->localRotation();
    rBody = GetComponent<engine::Rigidbody>();
    boxCollider = GetComponent<engine::BoxCollider>();
}

void PedestrianAttachment::Awake() { Setup(); }

void PedestrianAttachment::Start()
{
    if (PedestrianController* p = pedestrian.Get()) {
        engine::Ref<PedestrianAttachment> self(this);
        resetToken_ = p->onReset.Subscribe([self] {
            if (PedestrianAttachment* a = self.Get())
                a->Reset();
        });
    }
}

void PedestrianAttachment::OnDestroy()
{
    if (PedestrianController* p = pedestrian.Get()) {
        p->onReset.Unsubscribe(resetToken_);
        p->onDetachDetachables.Unsubscribe(detachToken_);
    }
}

void PedestrianAttachment::OnEnable()
{
    Setup();
    Reset();
    // A zero token means not subscribed, so a second enable adds no second handler.
    if (PedestrianController* p = pedestrian.Get(); p && detachToken_ == 0) {
        engine::Ref<PedestrianAttachment> self(this);
        detachToken_ = p->onDetachDetachables.Subscribe([self](const glm::vec3& force, bool useForce) {
            if (PedestrianAttachment* a = self.Get())
                a->OnDetach(force, useForce);
        });
    }
}

void PedestrianAttachment::OnDisable()
{
    // Still dropped somewhere when its carrier goes: it stays subscribed
    // only while it is about.
    if (PedestrianController* p = pedestrian.Get())
        p->onDetachDetachables.Unsubscribe(detachToken_);
    detachToken_ = 0;
}

void PedestrianAttachment::Reset()
{
    if (homeParent && transform()->parent() != homeParent)
        transform()->SetParent(homeParent, false);
    // Written after the reparenting, because the recorded pose is local to homeParent.
    transform()->SetLocalPosition(homePosition);
    transform()->SetLocalRotation(homeRotation);
    if (rBody) {
        rBody->SetKinematic(true);
        rBody->SetInterpolation(engine::RigidbodyInterpolation::None);
        rBody->SetDetectCollisions(false);
    }
    if (boxCollider)
        boxCollider->SetEnabled(false);
    bAttached = true;
}

void PedestrianAttachment::OnDetach(const glm::vec3& force, bool useForce)
{
    (void)useForce;
    // Only the first detach counts until Reset: a bag dropped in shock is not pushed again when
    // its carrier collapses later.
    if (!bAttached)
        return;
    // Made dynamic before AddForce, since a kinematic body does not respond to forces.
    if (rBody)
        rBody->SetKinematic(false);
    if (boxCollider)
        boxCollider->SetEnabled(true);
    if (rBody)
        rBody->AddForce(force);
    transform()->SetParent(nullptr, true);
    if (rBody) {
        rBody->SetDetectCollisions(true);
        rBody->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
    }
    bAttached = false;
}

namespace {
const bool registeredByName =
    (engine::ComponentRegistry::Register<PedestrianAttachment>("PedestrianAttachment"), true);
}

} // namespace korvan
