/*
 * Switches a rider figure between two forms: seated on its vehicle under the animator, and thrown
 * as a loose body. Enabling the figure goes through Reset, which restores the seated form; Crash
 * undoes the seating and may start the timed Spin task. Init gathers the parts both forms need,
 * and each path calls it first, so either may come before the other.
 */
#include "world/VehiclePassenger.h"

#include "engine/animation/Animator.h"
#include "engine/base/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/PhysicsTools.h"

namespace korvan {

namespace {

engine::Rigidbody* BodyAt(engine::Transform* root, const char* name)
{
    engine::Transform* t = root->Find(name);
    return t ? t->gameObject()->GetComponent<engine::Rigidbody>() : nullptr;
}

} // namespace

void VehiclePassenger::Awake()
{
    pelvis = BodyAt(transform(), "Pelvis");
    middleSpine = BodyAt(transform(), "MiddleSpine");
    if (pelvis)
        pelvis->SetMaxAngularVelocity(15.0f);
    if (middleSpine)
        middleSpine->SetMaxAngularVelocity(15.0f);
}

void VehiclePassenger::Start()
{
    owner = transform()->parent();
}

// Any pose value other than Vespa falls back to the cyclist: 1 gives "Vespa", 0 or 7 gives
// "Cyclist".
void VehiclePassenger::OnEnable()
{
    Reset();
    const char* trigger = pose == static_cast<int32_t>(PoseType::Vespa) ? "Vespa" : "Cyclist";
    if (animator)
        animator->SetTrigger(trigger);
}

void VehiclePassenger::Init()
{
    if (isInit)
        return;
    // Set once, so the rest positions come from the first call and a later one cannot overwrite
    // them with those of a thrown body.
    isInit = true;
    if (limbColliders.empty())
        limbColliders = GetComponentsInChildren<engine::Collider>(true);
    if (!animator)
        animator = GetComponentInChildren<engine::Animator>(true);
    if (limbs.empty())
        limbs = GetComponentsInChildren<engine::Rigidbody>(true);
    limbPositions.clear();
    for (engine::Rigidbody* limb : limbs)
        limbPositions.push_back(limb->transform()->localPosition());
}

void VehiclePassenger::Reset()
{
    Init();
    // Ends a Spin still running, which would otherwise keep turning the reseated body.
    StopAllTasks();
    for (size_t i = 0; i < limbs.size(); ++i)
        limbs[i]->transform()->SetLocalPosition(limbPositions[i]);
    PhysicsTools::SetLimbState(limbs, true, glm::vec3(0.0f), false, false);
    if (animator)
        animator->SetEnabled(true);
    disableEject = false;
    thrown_ = false;
    // Start records the owner, so it is still null on a reset that runs before Start, when the
    // figure has not left its parent yet.
    if (owner)
        transform()->SetParent(owner, true);
}

void VehiclePassenger::EnableCollision(const std::vector<engine::Collider*>& colliders, bool isEnabled)
{
    Init();
    for (engine::Collider* mine : limbColliders)
        for (engine::Collider* other : colliders)
            engine::Physics::IgnoreCollision(mine, other, isEnabled);
}

void VehiclePassenger::Crash(const glm::vec3& velocity, const std::vector<engine::Collider*>* vehicleColliders)
{
    Init();
    if (disableEject)
        return;
    transform()->SetParent(nullptr, true);
    if (animator)
        animator->SetEnabled(false);
    PhysicsTools::SetLimbState(limbs, false, velocity, true, true);
    thrown_ = true;
    if (vehicleColliders && isActiveAndEnabled())
        StartTask(Spin(*vehicleColliders));
}

// The colliders are taken by value because the task runs on over later frames, after the caller's
// list may have changed.
engine::Task VehiclePassenger::Spin(std::vector<engine::Collider*> vehicleColliders)
{
    // False clears the ignore switch, so limbs and vehicle collide during the spin; the call after
    // the loop makes them pass through each other.
    EnableCollision(vehicleColliders, false);
    float delay = PASSENGER_VEHICLE_COLLISION_DELAY;
    while (delay > 0.0f) {
        for (engine::Rigidbody* b : {pelvis, middleSpine})
            if (b)
                b->AddRelativeTorque(glm::vec3(0.0f, SPIN_TORQUE, 0.0f), engine::ForceMode::Force);
        // Frame time is counted down from one second: with frames of 0.25 s the torque is applied
        // four times.
        delay -= engine::Time::DeltaTime();
        co_await engine::NextFrame{};
    }
    EnableCollision(vehicleColliders, true);
}

} // namespace korvan
