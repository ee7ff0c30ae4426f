/*
 * Moves a vehicle in one of two ways: along its spawner's path by direct placement while the rider
 * is far away, or as a wheeled rigid body when the rider is near. Update picks the state, and
 * ApplyStateChanges runs the handover whenever Lerping is entered or left. A vehicle without a
 * path is parked: it gets a second of physics and is then frozen. Reset returns the fields to an
 * unowned state for reuse, so the spawner has to be assigned after it and before the vehicle is
 * enabled.
 */
#include "world/Vehicle.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "core/MathTools.h"
#include "core/SessionTally.h"
#include "course/TriggerZone.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/LayerMask.h"
#include "engine/base/Mathf.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/base/Vector.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Spline.h"
#include "engine/scene/Transform.h"
#include "rider/Korvan.h"
#include "rider/Rider.h"
#include "world/VehicleControlNode.h"
#include "world/VehiclePassenger.h"
#include "world/VehicleSpawner.h"
#include "world/VehicleWheel.h"

namespace korvan {

namespace {

TriggerZone* SensorBelow(engine::Transform* root, const char* name)
{
    engine::Transform* t = root->Find(name);
    return t ? t->gameObject()->GetComponentInChildren<TriggerZone>(true) : nullptr;
}

} // namespace

bool Vehicle::isOnPath() const
{
    return spawner && spawner->path;
}

void Vehicle::Awake()
{
    // A vehicle placed before it was first switched on keeps its placement
    // (its fields are still the fresh ones a reset would give).
    const bool placed = isInit;
    // Init must come after `placed` is read, because it sets isInit. Without an earlier
    // SetPositionAndRotation, the Reset below also drops any spawner already assigned.
    Init();
    if (!placed)
        Reset();
}

void Vehicle::Init()
{
    if (isInit)
        return;
    isInit = true;
    xForm = transform();
    rBody = GetComponent<engine::Rigidbody>();
    if (engine::Transform* t = xForm->Find("Collision")) {
        colliderRoot = t->gameObject();
        vehicleColliders = colliderRoot->GetComponentsInChildren<engine::Collider>(true);
    }
    lookAhead = xForm->Find("LookAhead");
    if (engine::Transform* t = xForm->Find("Mesh")) {
        mesh = t->gameObject();
        if (engine::Transform* s = t->Find("VehicleShadow"))
            shadow = s->gameObject();
    }
    brakeSensor = SensorBelow(xForm, "BrakeSensor");
    hornSensor = SensorBelow(xForm, "HornSensor");
    mySound = GetComponentInChildren<engine::AudioSource>(true);
    wheels = GetComponentsInChildren<VehicleWheel>(true);
    vehicleDespawnLayer = engine::LayerMask::NameToLayer("VehicleDespawn");
    passenger = GetComponentInChildren<VehiclePassenger>(true);
    // Taken before any placement, since SetPositionAndRotation calls Init first. Reset returns to
    // this pose, not to the last spawn point.
    startPosition = xForm->localPosition();
    startRotation = xForm->localRotation();
    if (rBody)
        if (engine::Transform* com = xForm->Find("COM"))
            rBody->SetCenterOfMass(com->localPosition());
    // Remembered because Honk swaps the clip on the same source, and both Honk and Reset need the
    // engine clip to put back.
    if (mySound)
        engineSound = mySound->clip();
    if (hornSensor) {
        engine::Ref<Vehicle> self(this);
        hornSensor->onOccupied.Subscribe([self] {
            if (Vehicle* v = self.Get())
                v->HonkHorn();
        });
    }
    startTorque = motorTorque;
    // The height the vehicle rests at; UpdateLerping adds it along the up axis so that the body
    // rides above the path instead of on it.
    yOffsetResting = xForm->localPosition().y;
}

void Vehicle::Reset()
{
    // Stops a honk or a parking second in mid-wait. Their closing lines then do not run, which is
    // why the honking flag, the clip and the body are put right by hand below.
    StopAllTasks();
    isHonking = false;
    if (mySound)
        mySound->SetClip(engineSound);
    // Invalid makes the next enable count as a fresh entry into Lerping, and keeps EndLerp from
    // running for a vehicle that has already been reset.
    state = nextState = VehicleState::Invalid;
    spawner = nullptr;
    if (rBody) {
        rBody->SetDetectCollisions(true);
        // Made dynamic before the velocities are cleared, so that the zeros are written to a body
        // that takes part in the simulation.
        rBody->SetKinematic(false);
        rBody->SetVelocity(glm::vec3(0.0f));
        rBody->SetAngularVelocity(glm::vec3(0.0f));
    }
    if (mesh)
        mesh->SetActive(true);
    if (colliderRoot)
        colliderRoot->SetActive(true);
    steeringAngle = 0.0f;
    handbrake = false;
    currentNode = nullptr;
    currentNodeIndex = -1;
    crashed = false;
    metRider = false;
    positionVelocity = glm::vec3(0.0f);
    lerpingVelocity = lerpingVelocityVelocity = 0.0f;
    endLerpingVelocity = endLerpingVelocityVelocity = 0.0f;
    bPhysicsEnabled = true;
    if (xForm) {
        xForm->SetLocalPosition(startPosition);
        xForm->SetLocalRotation(startRotation);
    }
    if (VehiclePassenger* p = passenger.Get())
        p->EnableCollision(vehicleColliders, false);
}

void Vehicle::TearDown()
{
    // OnDisable resets just the vehicle; this fuller form resets the passenger as well.
    Reset();
    if (VehiclePassenger* p = passenger.Get())
        p->Reset();
}

void Vehicle::SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation)
{
    // Init has to run before the move: it records the starting pose, and its flag tells Awake not
    // to reset the placement away.
    Init();
    xForm->SetPositionAndRotation(position, rotation);
}

void Vehicle::OnEnable()
{
    // The spawner must be known by now, as it decides between driving and parking.
    const bool onPath = isOnPath();
    nextState = onPath ? VehicleState::Lerping : VehicleState::Stopped;
    ApplyStateChanges();
    EnableHandbrake(!onPath);
    // These switches come after EnableHandbrake, because for a vehicle on a path that call runs
    // EnablePhysics(false), which turns both sensors off. Here they are turned on again.
    if (hornSensor)
        hornSensor->gameObject()->SetActive(onPath);
    if (brakeSensor)
        brakeSensor->gameObject()->SetActive(onPath);
    if (mySound)
        mySound->gameObject()->SetActive(onPath);
}

void Vehicle::OnDisable()
{
    Reset();
}

void Vehicle::ChangeState(VehicleState s)
{
    nextState = s;
    ApplyStateChanges();
}

void Vehicle::ApplyStateChanges()
{
    const VehicleState previous = state;
    // Runs while `state` still reads Lerping. Changes between Stopped and Physics have no handover
    // work, so they pass through here cheaply even when they come often.
    if (previous == VehicleState::Lerping && nextState != VehicleState::Lerping)
        EndLerp();
    state = nextState;
    if (state == VehicleState::Lerping && previous != VehicleState::Lerping)
        StartLerp();
}

void Vehicle::StartLerp()
{
    EnablePhysics(false);
    EnableAudio(false);
    EnableShadow(false);
    // Projects the current position onto the path, so a vehicle that drifted under physics resumes
    // from the nearest point instead of jumping to where it last left the path.
    if (spawner)
        lerpingDistance = spawner->TFToDistance(spawner->GetNearestPointTF(xForm->position()));
    positionVelocity = glm::vec3(0.0f);
    lerpingVelocity = lerpingVelocityVelocity = 0.0f;
    endLerpingVelocity = endLerpingVelocityVelocity = 0.0f;
}

void Vehicle::EndLerp()
{
    EnablePhysics(true);
    EnableAudio(true);
    EnableShadow(true);
    motorTorque = startTorque;
    brakeTorque = 0.0f;
    for (VehicleWheel* w : wheels)
        if (w->wheel) {
            w->wheel->motorTorque = motorTorque;
            w->wheel->brakeTorque = 0.0f;
        }
    // Only the damping rate is cleared. endLerpingVelocity keeps the last speed on the path, which
    // AddLeftoverLerpingVelocity feeds into the body over the next frames.
    endLerpingVelocityVelocity = 0.0f;
}

void Vehicle::EnablePhysics(bool enable)
{
    for (VehicleWheel* w : wheels)
        w->SetWheelEnabled(enable);
    if (rBody) {
        rBody->SetKinematic(!enable);
        rBody->SetInterpolation(enable ? engine::RigidbodyInterpolation::Interpolate
                                       : engine::RigidbodyInterpolation::None);
    }
    bPhysicsEnabled = enable;
    if (hornSensor)
        hornSensor->gameObject()->SetActive(enable);
    if (brakeSensor)
        brakeSensor->gameObject()->SetActive(enable);
}

void Vehicle::EnableAudio(bool enable)
{
    if (!mySound)
        return;
    mySound->gameObject()->SetActive(enable);
    mySound->SetEnabled(enable);
}

void Vehicle::EnableShadow(bool enable)
{
    if (shadow)
        shadow->SetActive(enable);
}

void Vehicle::EnableWheelColliders(bool enable)
{
    for (VehicleWheel* w : wheels)
        if (w->wheel)
            w->wheel->SetEnabled(enable);
}

float Vehicle::NodeVelocity() const
{
    return currentNode ? currentNode->velocity() : 0.0f;
}

void Vehicle::Update()
{
    const float dt = engine::Time::DeltaTime();
    // A zero step would also divide by zero when UpdateLerping derives the velocity.
    if (engine::Time::TimeScale() == 0.0f || dt == 0.0f)
        return;
    const bool onPath = isOnPath();
    if (bPhysicsEnabled) {
        const float speed = rBody ? glm::length(rBody->velocity()) : 0.0f;
        // Braking doubles as the speed limiter: with a node velocity of 10, a speed of 12 selects
        // Stopped and 9 selects Physics again. Without a node the limit is 0, so any motion
        // brakes.
        const bool brake = handbrake || alwaysBrake || !onPath || speed > NodeVelocity() ||
                           (brakeSensor && brakeSensor->isOccupied());
        const VehicleState wanted = brake ? VehicleState::Stopped : VehicleState::Physics;
        if (wanted != state)
            ChangeState(wanted);
    }
    switch (state) {
    case VehicleState::Stopped:
        motorTorque = 0.0f;
        // Parked vehicles skip the distance check, so they cannot be sent into Lerping without a
        // path to follow.
        if (onPath)
            EvaluateShouldSwitchPhysicsMode();
        break;
    case VehicleState::Physics:
        motorTorque = onPath && currentNode ? currentNode->motorTorque : startTorque;
        brakeTorque = 0.0f;
        if (onPath) {
            const float now = engine::Time::GameTime();
            if (now - lastTargetUpdate > NODE_REFRESH_PERIOD) {
                spawner->UpdateTargets(*this);
                lastTargetUpdate = now;
            }
            // Steering goes first because the leftover velocity is aimed along the new steering
            // angle.
            SteerToTarget();
            AddLeftoverLerpingVelocity(dt);
            EvaluateShouldSwitchPhysicsMode();
        }
        break;
    case VehicleState::Lerping:
        if (currentNodeIndex < 0) {
            EvaluateShouldSwitchPhysicsMode();
        } else {
            UpdateLerping(dt);
            // UpdateLerping may have despawned the vehicle, so the state and the active flag are
            // tested again before switching modes.
            if (state == VehicleState::Lerping && gameObject()->activeInHierarchy())
                EvaluateShouldSwitchPhysicsMode();
        }
        break;
    default:
        break;
    }
    if (gameObject()->activeInHierarchy()) {
        NoteRiderNear();
        EvaluateIfActive();
    }
}

void Vehicle::NoteRiderNear()
{
    Korvan* korvan = Korvan::Instance;
    if (metRider || !korvan || !xForm)
        return;
    const float zr = korvan->transform()->position().z;
    const float zv = xForm->position().z;
    // Compares z alone, so sideways and height offsets do not matter. metRider limits the tally to
    // one per vehicle until the next Reset.
    if (zv - PHYSICS_LOD_DISTANCE < zr && zr < zv + PHYSICS_LOD_DISTANCE) {
        metRider = true;
        SessionTally::Add(isOnPath() ? "vehicles.spline" : "vehicles.parked");
    }
}

void Vehicle::EvaluateShouldSwitchPhysicsMode()
{
    Korvan* korvan = Korvan::Instance;
    if (!korvan)
        return;
    const float zr = korvan->transform()->position().z;
    const float zv = xForm->position().z;
    if (zv - PHYSICS_LOD_DISTANCE < zr && zr < zv + PHYSICS_LOD_DISTANCE) {
        // Stopped already counts as a physics mode. Forcing Physics here would undo the braking
        // choice that Update has just made.
        if (state != VehicleState::Physics && state != VehicleState::Stopped)
            ChangeState(VehicleState::Physics);
    } else if (state != VehicleState::Lerping) {
        ChangeState(VehicleState::Lerping);
    }
}

void Vehicle::EvaluateIfActive()
{
    Korvan* korvan = Korvan::Instance;
    if (!korvan || !isOnPath())
        return;
    const Rider* r = korvan->rider();
    // Measured from the pelvis where there is one, otherwise from the rider's root. Parked
    // vehicles have returned above, so this does not remove them.
    const glm::vec3 pelvis = r && r->pelvis ? r->pelvis->position() : korvan->transform()->position();
    if (xForm->position().z <= pelvis.z - MAX_BEHIND)
        spawner->Despawn(*this);
}

void Vehicle::UpdateLerping(float dt)
{
    VehicleSpawner* s = spawner;
    if (!s || !s->path)
        return;
    currentNodeIndex = s->UpdateControlNodeIndex(currentNodeIndex, s->DistanceToTF(lerpingDistance));
    currentNode = s->GetControlNode(currentNodeIndex);
    // The speed eases towards the node's velocity with a smoothing time of 0.1 seconds, so passing
    // a control node does not cause a jump in speed.
    lerpingVelocity =
        engine::Mathf::SmoothDamp(lerpingVelocity, NodeVelocity(), lerpingVelocityVelocity, 0.1f,
                                  std::numeric_limits<float>::infinity(), dt);
    lerpingDistance = s->UpdateLerp(lerpingDistance, lerpingVelocity * dt);
    if (s->IsAtEnd(s->DistanceToTF(lerpingDistance))) {
        s->Despawn(*this);
        // Nothing may follow the despawn, since the vehicle can already have been reset by it.
        return;
    }
    if (brakeSensor && brakeSensor->isOccupied()) {
        if (rBody)
            rBody->SetVelocity(glm::vec3(0.0f));
        positionVelocity = glm::vec3(0.0f);
        // Speed and damping rate both go to zero, so the vehicle pulls away from standstill once
        // the sensor clears.
        lerpingVelocity = lerpingVelocityVelocity = 0.0f;
        return;
    }
    const float length = s->path->length();
    // Samples one unit ahead and four behind, like two axles, and blends a fifth of the way from
    // front to rear. On a straight stretch with samples at 51 and 46, the goal is 51 - 0.2 * 5 =
    // 50; on a bend the blend follows the chord. The clamps keep both samples on the path near its
    // ends.
    const float ahead = std::clamp(s->UpdateLerp(lerpingDistance, 1.0f), 0.0f, length);
    const float behind = std::clamp(s->UpdateLerp(lerpingDistance, -4.0f), 0.0f, length);
    glm::vec3 a, b;
    glm::quat ra, rb;
    s->GetPositionAndRotation(s->DistanceToTF(ahead), a, ra);
    s->GetPositionAndRotation(s->DistanceToTF(behind), b, rb);
    const glm::vec3 goal = a + (b - a) * 0.2f + xForm->up() * yOffsetResting;
    const glm::quat goalRotation = engine::Quaternion::Slerp(ra, rb, 0.2f);
    const glm::vec3 current = xForm->position();
    const glm::vec3 next = engine::Vector::SmoothDamp(current, goal, positionVelocity, 0.1f,
                                                      std::numeric_limits<float>::infinity(), dt);
    const glm::vec3 velocity = (next - current) / dt;
    // Saved every moving frame, because the switch to physics can come right after this one.
    endLerpingVelocity = glm::length(velocity);
    if (rBody)
        rBody->SetVelocity(velocity);
    // Turning is capped at 80 degrees per second, so a 0.02 second frame turns the vehicle by at
    // most 1.6 degrees.
    xForm->SetPositionAndRotation(next, engine::Quaternion::RotateTowards(xForm->rotation(), goalRotation, 80.0f * dt));
}

void Vehicle::SteerToTarget()
{
    const glm::quat r = rBody ? rBody->rotation() : xForm->rotation();
    const glm::vec3 forward = r * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 up = r * glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 from = lookAhead ? lookAhead->position() : xForm->position();
    // The signed angle about the vehicle's own up axis, measured from the look-ahead point when
    // there is one. The brake sensor is yawed by the same angle, so it watches the way the vehicle
    // is about to go.
    steeringAngle = MathTools::AngleSigned(forward, currentTarget - from, up);
    if (brakeSensor) {
        engine::Transform* t = brakeSensor->transform();
        const glm::vec3 e = t->localEulerAngles();
        t->SetLocalEulerAngles(glm::vec3(e.x, steeringAngle, e.z));
    }
}

void Vehicle::AddLeftoverLerpingVelocity(float dt)
{
    // The negated comparison also stops here when the value is not a number.
    if (!rBody || !(endLerpingVelocity > std::numeric_limits<float>::denorm_min()))
        return;
    endLerpingVelocity = engine::Mathf::SmoothDamp(endLerpingVelocity, 0.0f, endLerpingVelocityVelocity, 0.1f,
                                                   std::numeric_limits<float>::infinity(), dt);
    const glm::quat r = rBody->rotation();
    const glm::vec3 up = r * glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 forward = r * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 dir = glm::angleAxis(glm::radians(steeringAngle), up) * forward;
    // The factor dt * 60 is 1 at 60 frames per second and 2 at 30, which keeps the added speed per
    // second similar across frame rates. A leftover of 5 adds 5 in a 60 Hz frame, then decays
    // towards zero.
    rBody->SetVelocity(rBody->velocity() + dir * endLerpingVelocity * dt * 60.0f);
}

void Vehicle::FixedUpdate()
{
    if (state != VehicleState::Stopped || !rBody || rBody->isKinematic())
        return;
    // Removes a share of the velocity each step instead of a fixed amount, so braking fades as the
    // vehicle slows. With a brakeStrength of 5 and a step of 0.02, each step takes off a tenth.
    rBody->AddForce(-rBody->velocity() * engine::Time::FixedDeltaTime() * brakeStrength,
                    engine::ForceMode::VelocityChange);
}

void Vehicle::EnableHandbrake(bool enable)
{
    handbrake = enable;
    if (enable) {
        // An earlier parking second is cancelled first; otherwise its end would freeze the body
        // before the new second is over.
        StopTask(parkTask_);
        parkTask_ = StartTask(Park());
    } else {
        EnablePhysics(false);
    }
}

engine::Task Vehicle::Park()
{
    // Wheels and gravity get one second to settle the vehicle on the ground before it turns
    // kinematic.
    EnablePhysics(true);
    co_await engine::WaitSeconds(1.0f);
    EnablePhysics(false);
}

void Vehicle::HonkHorn()
{
    if (!hornSound || isHonking || !mySound)
        return;
    StartTask(Honk());
}

engine::Task Vehicle::Honk()
{
    // Set before the wait, so further sensor hits during the honk are refused by HonkHorn instead
    // of restarting the clip.
    isHonking = true;
    mySound->SetClip(hornSound);
    mySound->Play();
    co_await engine::WaitSeconds(engine::Random::Range(hornDurationMin, hornDurationMax));
    mySound->Stop();
    mySound->SetClip(engineSound);
    mySound->Play();
    isHonking = false;
}

void Vehicle::Crash()
{
    // The crashed flag lasts until Reset, so repeated contacts throw the passenger once.
    if (!crashOnCollision || crashed)
        return;
    if (rBody)
        rBody->SetConstraints(engine::RigidbodyConstraints::None);
    if (VehiclePassenger* p = passenger.Get())
        p->Crash(rBody ? rBody->velocity() : glm::vec3(0.0f), &vehicleColliders);
    crashed = true;
}

void Vehicle::Destruct(const glm::vec3& force)
{
    const float magnitude = glm::length(force);
    glm::vec3 dir = magnitude > 0.0f ? force / magnitude : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 v = rBody ? rBody->velocity() : glm::vec3(0.0f);
    // The throw leans a tenth towards the current motion and then a tenth upwards. Only the
    // direction changes here; the strength is the force's length times 1.1, so a force of 20
    // throws the passenger with 22. A zero force takes the up direction to avoid dividing by zero.
    if (glm::length(v) > 0.0f)
        dir = engine::Vector::Slerp(dir, glm::normalize(v), 0.1f);
    dir = engine::Vector::Slerp(dir, glm::vec3(0.0f, 1.0f, 0.0f), 0.1f);
    if (VehiclePassenger* p = passenger.Get())
        p->Crash(dir * magnitude * 1.1f, &vehicleColliders);
}

void Vehicle::Despawn()
{
    if (isOnPath())
        spawner->Despawn(*this);
}

void Vehicle::OnCollisionEnter(const engine::Collision&)
{
    Crash();
}

void Vehicle::OnTriggerEnter(engine::Collider& other)
{
    // A negative layer means the name was not found, and the first test then keeps any trigger
    // from matching.
    if (vehicleDespawnLayer >= 0 && other.gameObject()->layer() == vehicleDespawnLayer && isOnPath())
        spawner->Despawn(*this);
}

} // namespace korvan
