/*
 * Makes a prop stick to the rider and later throws it off. A collision attaches it at once, while
 * a trigger only picks an attach point, to which Step then draws the prop frame by frame before
 * attaching it. Step also counts down the hold time and calls Eject, whose task restores
 * collisions and the old parent after a delay. The flags isAttached and isEjected together with
 * attachPoint gate all these steps, and OnEnable or Despawn resets them for another use.
 */
#include "rider/KorvanAttachable.h"

#include <glm/geometric.hpp>

#include "core/SessionTally.h"
#include "engine/base/LayerMask.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/base/Vector.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/Korvan.h"
#include "rider/PhysicsTools.h"
#include "rider/SkateController.h"

namespace korvan {

namespace {

const bool registeredByName = (engine::ComponentRegistry::Register<KorvanAttachable>("KorvanAttachable"), true);

} // namespace

void KorvanAttachable::Awake()
{
    korvanLayer = engine::LayerMask::GetMask(Korvan::LAYER_KORVAN, Korvan::LAYER_RIDER);
    attachPointLayer = engine::LayerMask::GetMask(Korvan::LAYER_ATTACHMENT);
    rb = GetComponent<engine::Rigidbody>();
    // Kept because attaching and ejecting both change the kinematic state, and OnEnable has to
    // restore the first one.
    startKinematic_ = rb && rb->isKinematic();
}

void KorvanAttachable::OnEnable()
{
    // A pooled prop placed again after it was thrown off: it may stick once
    // more, and starts as its template does.
    if (!isAttached && !isEjected)
        return;
    // A pending EjectTask from the last use would otherwise change the parent of the newly placed
    // prop.
    StopAllTasks();
    isAttached = false;
    isEjected = false;
    attachPoint = nullptr;
    previousParent = nullptr;
    attractVelocity = glm::vec3(0.0f);
    if (rb) {
        rb->SetVelocity(glm::vec3(0.0f));
        rb->SetAngularVelocity(glm::vec3(0.0f));
        EnableRigidBody(true);
        // Must follow EnableRigidBody, which makes the body non-kinematic.
        rb->SetKinematic(startKinematic_);
    }
}

void KorvanAttachable::SetFlag(bool on) const
{
    if (Korvan::Instance && Korvan::Instance->movement())
        SetRiderAnimation(Korvan::Instance->movement()->animator, animationType, on);
}

void KorvanAttachable::DisableRigidBody()
{
    PhysicsTools::SetLimbState(rb, true, glm::vec3(0.0f), false, false);
}

// With false the body moves freely but passes through things, as just after an ejection; with true
// it collides again.
void KorvanAttachable::EnableRigidBody(bool includeCollision)
{
    if (!rb)
        return;
    rb->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
    rb->SetDetectCollisions(includeCollision);
    if (auto* collider = rb->GetComponent<engine::Collider>())
        collider->SetEnabled(includeCollision);
    rb->SetKinematic(false);
    collisionsSuppressed_ = !includeCollision;
}

// Final step of both routes. The hold time is drawn anew for each attachment, by default between 5
// and 10 seconds.
void KorvanAttachable::Attach()
{
    isAttached = true;
    attachTimeRemaining = engine::Random::Range(minAttachTime, maxAttachTime);
    SetFlag(true);
    SessionTally::Add("attachables");
    // No attach point means the prop stuck where it hit, so only the general tally counts it.
    if (attachPoint)
        SessionTally::Add(type == AttachPoint::AttachPointType::Hat ? "attachables.hat" : "attachables.torso");
}

void KorvanAttachable::OnCollisionEnter(const engine::Collision& collision)
{
    // isEjected stays set after the throw, so a prop that hits the rider again does not stick a
    // second time.
    if (useAttachPoint || isAttached || isEjected || !collision.gameObject)
        return;
    if (!engine::LayerMask(korvanLayer).Contains(collision.gameObject->layer()))
        return;
    // Saved before SetParent below, or the rider would be recorded as the parent to return to.
    previousParent = transform()->parent();
    DisableRigidBody();
    Attach();
    transform()->SetParent(collision.gameObject->transform(), true);
}

void KorvanAttachable::OnTriggerEnter(engine::Collider& other)
{
    // A set attachPoint means the prop is already being drawn in, so a second point cannot take it
    // over.
    if (!useAttachPoint || isAttached || attachPoint || isEjected)
        return;
    if (!engine::LayerMask(attachPointLayer).Contains(other.gameObject()->layer()))
        return;
    AttachPoint* point = other.gameObject()->GetComponent<AttachPoint>();
    if (!point || !point->AllowAttach(*this))
        return;
    const glm::vec3 d = point->transform()->position() - transform()->position();
    // At zero distance there is no direction, and normalize would divide by zero.
    if (glm::dot(d, d) <= 0.0f)
        return;
    const glm::vec3 dir = glm::normalize(d);
    // Compares the cosine between the point's up axis and the line to the prop with the limit:
    // with a limit of 0.5 the prop must be less than 60 degrees off the up axis.
    if (glm::dot(point->transform()->up(), -dir) <= point->angleLimit())
        return;
    attachPoint = point;
    previousParent = transform()->parent();
    DisableRigidBody();
    point->Attach(*this);
}

void KorvanAttachable::Step(float dt)
{
    if (attachPoint && !isAttached && !isEjected) {
        const glm::vec3 d = attachPoint->transform()->position() - transform()->position();
        const float dist = glm::length(d);
        // When both positions coincide, the prop is treated as lying on the point's up side.
        const glm::vec3 dn = dist > 0.0f ? d / dist : attachPoint->transform()->up() * -1.0f;
        engine::Transform* fixed = attachPoint->fixedAttachPoint;
        if (dist > attachPoint->snapRadius) {
            const glm::vec3 goal = fixed ? fixed->position() : attachPoint->transform()->position();
            const glm::vec3 up = fixed ? fixed->up() : -dn;
            // The forward axis is built from the prop's present right axis, so it turns to the
            // wanted up axis while roughly keeping its heading.
            const glm::quat goalRot
                = engine::Quaternion::LookRotation(glm::cross(transform()->right(), up), up);
            // The smooth time scales with dt, so attractSmooth counts frames: 10 at a dt of 0.02
            // gives 0.2 s. attractVelocity carries the motion from frame to frame.
            transform()->SetPosition(engine::Vector::SmoothDamp(transform()->position(), goal, attractVelocity,
                                                                dt * attachPoint->attractSmooth,
                                                                std::numeric_limits<float>::infinity(), dt));
            transform()->SetRotation(
                engine::Quaternion::RotateTowards(transform()->rotation(), goalRot, dt * attachPoint->rotateSpeed));
        } else {
            attractVelocity = glm::vec3(0.0f);
            const glm::vec3 up = fixed ? fixed->up() : -dn;
            // Without a fixed point the prop rests attachRadius away from the point, on the side
            // it came from: 0.3 away with a radius of 0.1 it ends 0.1 away.
            const glm::vec3 position
                = fixed ? fixed->position() : attachPoint->transform()->position() - dn * attachPoint->attachRadius;
            transform()->SetRotation(engine::Quaternion::FromToRotation(transform()->up(), up) * transform()->rotation());
            transform()->SetPosition(position);
            Attach();
        }
        // The countdown below starts one frame after attaching.
        return;
    }
    if (isAttached && !isEjected) {
        attachTimeRemaining -= dt;
        if (attachTimeRemaining <= 0.0f) {
            SkateController* controller = Korvan::Instance ? Korvan::Instance->movement() : nullptr;
            // Thrown with the rider's velocity, the prop at first keeps pace instead of stopping
            // dead.
            Eject(controller ? controller->velocity : glm::vec3(0.0f), DESPAWN_TIME);
        }
    }
}

void KorvanAttachable::Update()
{
    Step(engine::Time::DeltaTime());
}

void KorvanAttachable::Eject(const glm::vec3& velocity, float despawnTime)
{
    if (isEjected)
        return;
    // isAttached stays true, so Despawn still accepts an ejected prop.
    isEjected = true;
    SetFlag(false);
    // Comes before the forces, because a kinematic body does not respond to them.
    EnableRigidBody(false);
    if (rb) {
        rb->AddForce(velocity, engine::ForceMode::VelocityChange);
        rb->AddRelativeForce(relativeEjectVelocity, engine::ForceMode::VelocityChange);
    }
    if (useAttachPoint && attachPoint)
        attachPoint->Detatch(*this, nullptr);
    StartTask(EjectTask(velocity, despawnTime));
}

engine::Task KorvanAttachable::EjectTask(glm::vec3, float despawnTime)
{
    co_await engine::WaitSeconds(EJECT_NO_COLLISION_TIME);
    EnableRigidBody(true);
    // The first wait is part of the total: 3 s means 0.5 s without collisions and 2.5 s with them.
    // A despawnTime of 0 or less returns the prop to its old parent right after the first wait.
    if (despawnTime > 0.0f)
        co_await engine::WaitSeconds(despawnTime - EJECT_NO_COLLISION_TIME);
    transform()->SetParent(previousParent, true);
    previousParent = nullptr;
}

void KorvanAttachable::Despawn()
{
    if (!isAttached)
        return;
    isAttached = false;
    isEjected = false;
    EnableRigidBody(true);
    // An attach point is given the old parent along with the prop; without one the prop is moved
    // back here. previousParent is cleared last because both branches need it.
    if (attachPoint) {
        attachPoint->Detatch(*this, previousParent);
        attachPoint = nullptr;
    } else {
        transform()->SetParent(previousParent, true);
    }
    previousParent = nullptr;
}

} // namespace korvan
