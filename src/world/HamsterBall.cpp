/*
 * Runs the ball as a state machine: SetupEffect starts it in Growing, and UpdateEffect first
 * drives the ball's motion, then lets UpdateBallState step through Rolling and Shrinking to Ended.
 * Until full size the ball follows the pelvis; then SetRestraintsActive makes the pelvis its child
 * and the ball's own body carries the rider. A ghost never makes that swap: its ball copies the
 * pelvis pose on each update.
 */
#include "world/HamsterBall.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/base/Mathf.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/Rider.h"
#include "world/CourseSteering.h"

namespace korvan {

void HamsterBall::Awake()
{
    hamsterLayer = gameObject()->layer();
    ballRB = GetComponentInChildren<engine::Rigidbody>(true);
    ballCollider = GetComponent<engine::SphereCollider>();
}

void HamsterBall::SetupEffect()
{
    if (!rider)
        return;
    driverLayer = rider->gameObject()->layer();
    pelvisRoot = rider->pelvis;
    leftLegXform = pelvisRoot ? pelvisRoot->Find("UpperLegLeft") : nullptr;
    rightLegXform = pelvisRoot ? pelvisRoot->Find("UpperLegRight") : nullptr;
    // Gathered while the legs still hang under the pelvis, so their bodies are listed too and stay
    // reachable after SetRestraintsActive moves the legs away.
    ragdollLimbs = pelvisRoot ? pelvisRoot->gameObject()->GetComponentsInChildren<engine::Rigidbody>(false)
                              : std::vector<engine::Rigidbody*>{};
    pelvisRB = pelvisRoot ? pelvisRoot->gameObject()->GetComponent<engine::Rigidbody>() : nullptr;
    if (isGhost && ballRB)
        ballRB->SetKinematic(true);
    scaleDirection = Growing;
}

// Keeps the direction and replaces the length: at speed 60 with lastVelocity 48 the ball goes on
// at 48, not at 50.
void HamsterBall::ClampSpeed()
{
    if (!ballRB)
        return;
    const glm::vec3 v = ballRB->velocity();
    const float speed = glm::length(v);
    if (speed > MAX_BALL_SPEED && speed > 0.0f)
        ballRB->SetVelocity(v / speed * lastVelocity);
}

void HamsterBall::UpdateEffect()
{
    progression = ProgressNow();
    if (isGhost) {
        if (ballRB)
            ballRB->SetVelocity(glm::vec3(0.0f));
        if (pelvisRoot)
            transform()->SetPositionAndRotation(pelvisRoot->position(), pelvisRoot->rotation());
    } else if (ballRB) {
        // Clamp before recording, or the spike itself would become the speed to fall back to.
        ClampSpeed();
        lastVelocity = glm::length(ballRB->velocity());
        // The course force acts only while the ball holds the pelvis.
        if (pelvisRoot && pelvisRoot->parent() == transform()) {
            pelvisRoot->SetLocalPosition(glm::vec3(0.0f));
            ballRB->AddForce(CourseForwardAt(transform()->position()) * forwardForce);
        }
        const float steer = std::clamp(engine::Input::GetAxis("Horizontal"), -1.0f, 1.0f);
        ballRB->AddForce(glm::vec3(1.0f, 0.0f, 0.0f) * steer * STEER_FORCE);
    }
    UpdateBallState();
}

void HamsterBall::UpdateBallState()
{
    const float now = engine::Time::GameTime();
    if (scaleDirection == Growing) {
        UpdateScale(1);
        if (scaleProgression >= 1.0f) {
            // Order matters: the ball takes over the pelvis's place and velocity before the pelvis
            // turns kinematic, so the roll starts with the fall's momentum.
            if (pelvisRoot)
                transform()->SetPosition(pelvisRoot->position());
            if (ballRB && pelvisRB)
                ballRB->SetVelocity(pelvisRB->velocity());
            SetRestraintsActive(true);
            ballDurationStartTime = now;
            scaleDirection = Rolling;
        }
    }
    // Lets go one second before the duration is up, counted from full size: a duration of 5 gives
    // 4 seconds held, and at scaleSpeed 1 the shrink fills the fifth.
    if (scaleDirection == Rolling && now >= ballDurationStartTime + duration_ - 1.0f) {
        SetRestraintsActive(false);
        scaleDirection = Shrinking;
    }
    if (scaleDirection == Shrinking) {
        UpdateScale(0);
        if (scaleProgression <= 0.0f) {
            End();
            scaleDirection = Ended;
        }
    }
}

void HamsterBall::UpdateScale(int target)
{
    scaleProgression = engine::Mathf::MoveTowards(scaleProgression, static_cast<float>(target),
                                                  engine::Time::DeltaTime() * scaleSpeed);
    // With radius 0.375 at full size, s is 1.575; if the ground is 1 below the pelvis, the pelvis
    // is lifted by 0.575.
    const float s = scaleProgression * radius * WORLD_SCALE;
    if (pelvisRoot && s > 0.0f) {
        engine::RaycastHit hit;
        const glm::vec3 p = pelvisRoot->position();
        if (engine::Physics::Raycast(p, glm::vec3(0.0f, -1.0f, 0.0f), hit, s, groundMask.value)) {
            groundHit = hit;
            pelvisRoot->SetPosition(glm::vec3(p.x, hit.point.y + s, p.z));
        }
    }
    transform()->SetLocalScale(glm::vec3(1.0f) * (scaleProgression * radius * 2.0f));
    // A held pelvis moves with the ball, so the ball follows only a free one.
    if (pelvisRoot && pelvisRoot->parent() != transform())
        transform()->SetPosition(pelvisRoot->position());
}

void HamsterBall::SetRestraintsActive(bool on)
{
    if (isGhost || !rider || !pelvisRoot || !pelvisRB || !ballCollider)
        return;
    engine::Transform* riderNode = rider->transform();
    if (on) {
        pelvisRoot->SetPosition(transform()->position());
        pelvisRoot->SetParent(transform(), true);
        for (engine::Transform* leg : {leftLegXform, rightLegXform})
            if (leg)
                leg->SetParent(riderNode, true);
        pelvisRB->SetKinematic(true);
        // On the ball's layer the limbs collide by the ball's layer rules.
        for (engine::Rigidbody* limb : ragdollLimbs) {
            limb->SetUseGravity(false);
            limb->gameObject()->SetLayer(hamsterLayer);
        }
        ballCollider->SetEnabled(true);
    } else {
        if (rider->middleSpine)
            pelvisRoot->SetPosition(rider->middleSpine->position());
        pelvisRoot->SetParent(riderNode, true);
        // Puts the legs back where SetupEffect looks for them by name on the next run.
        for (engine::Transform* leg : {leftLegXform, rightLegXform})
            if (leg)
                leg->SetParent(pelvisRoot, true);
        pelvisRB->SetKinematic(false);
        // The limbs all get the layer of the rider's root object; no layer is remembered per limb.
        for (engine::Rigidbody* limb : ragdollLimbs) {
            limb->SetUseGravity(true);
            limb->gameObject()->SetLayer(driverLayer);
        }
        ballCollider->SetEnabled(false);
    }
}

void HamsterBall::OnCollisionExit(const engine::Collision&)
{
    if (!isGhost)
        ClampSpeed();
}

void HamsterBall::End()
{
    scaleProgression = 0.0f;
    gameObject()->SetActive(false);
    active = false;
}

void HamsterBall::CancelEffect()
{
    SetRestraintsActive(false);
    End();
}

} // namespace korvan
