// How a pedestrian moves: its crowd's path, its home spot, a walk to a
// point, keeping clear of its crowd, stopping at obstacles, following the
// ground and turning its head, chest and body.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/Layers.h"
#include "engine/animation/Animator.h"
#include "engine/base/Mathf.h"
#include "engine/base/Quaternion.h"
#include "engine/base/SeededRandom.h"
#include "engine/base/Time.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Spline.h"
#include "engine/scene/Transform.h"
#include "rider/Korvan.h"
#include "rider/SkateController.h"
#include "world/CrowdController.h"
#include "world/PedestrianController.h"

namespace korvan {

namespace {

using State = PedestrianController::PedestrianState;

constexpr glm::vec3 WORLD_UP{0.0f, 1.0f, 0.0f};

// A zero vector comes back as zero instead of NaN, so a walker standing exactly on its target
// steers by a zero direction, which TurnToDirection then ignores.
glm::vec3 Normalized(const glm::vec3& v)
{
    const float l = glm::length(v);
    return l > 0.0f ? v / l : glm::vec3(0.0f);
}

// Squared segment lengths: len[0] = 0, len[k] = |p[k] - p[k-1]|².
std::vector<float> SquaredLengths(const std::vector<glm::vec3>& path, float& sum)
{
    std::vector<float> len(path.size(), 0.0f);
    sum = 0.0f;
    for (size_t k = 1; k < path.size(); ++k) {
        const glm::vec3 d = path[k] - path[k - 1];
        len[k] = glm::dot(d, d);
        sum += len[k];
    }
    return len;
}

} // namespace

// Projects p onto the segment from a to b and clamps to its ends. With a = (0,0,0) and b =
// (10,0,0), p = (4,3,0) gives (4,0,0), while p = (-2,3,0) gives a. Coinciding ends give a, which
// avoids a division by zero.
glm::vec3 PedestrianController::ClosestPointOnLine(const glm::vec3& a, const glm::vec3& b, const glm::vec3& p)
{
    const glm::vec3 ab = b - a;
    const float length = glm::length(ab);
    if (length <= 0.0f)
        return a;
    const glm::vec3 dir = ab / length;
    const float proj = glm::dot(p - a, dir);
    if (proj <= 0.0f)
        return a;
    if (proj >= length)
        return b;
    return a + dir * proj;
}

// The share tf is measured over the summed squared lengths, not over distance, so long segments
// weigh more. NextNodeForTF measures the same way, and the two must stay in step or InitPath would
// place a walker on one segment and send it to a node of another.
glm::vec3 PedestrianController::InterpolatedPathPosition(const std::vector<glm::vec3>& path, float tf)
{
    if (path.empty())
        return glm::vec3(0.0f);
    float sum = 0.0f;
    const std::vector<float> len = SquaredLengths(path, sum);
    const float target = sum * tf;
    float running = 0.0f;
    for (size_t k = 0; k < path.size(); ++k) {
        running += len[k];
        if (running > target && k > 0) {
            const size_t i = k - 1;
            const glm::vec3& a = path[i];
            const glm::vec3& b = path[k];
            return a + Normalized(b - a) * (std::sqrt(target) - std::sqrt(len[i]) / std::sqrt(len[k]));
        }
    }
    // At (or past) the end, or a path without length: its last point.
    return path.back();
}

// Returns the node a walker at tf heads for: the far end of its segment going forward, the near
// end going back. Squared lengths 4 and 16 with tf 0.5 give s = 10, then 6, then -10 at k = 2, so
// the answer is 2 forward or 1 backward. With three or more points, a tf at the very end leaves no
// segment and gives -1; with two points tf plays no part.
int PedestrianController::NextNodeForTF(const std::vector<glm::vec3>& path, float tf, bool forward)
{
    if (path.size() == 2)
        return forward ? 1 : 0;
    float sum = 0.0f;
    const std::vector<float> len = SquaredLengths(path, sum);
    float s = sum * tf;
    for (size_t k = 1; k < path.size(); ++k) {
        s -= len[k];
        if (s < 0.0f)
            return static_cast<int>(k) - 1 + (forward ? 1 : 0);
    }
    return -1;
}

// Only stores the spline. The nodes are built by InitPath on the first WalkPath call that finds
// the spline initialized.
void PedestrianController::SetPath(engine::Spline* spline)
{
    splinePath = engine::Ref<engine::Spline>(spline);
    isInitPath = false;
}

// With the spline gone and isInitPath cleared, the next WalkPath runs InitPath on nothing, which
// makes the present position the new home.
void PedestrianController::ClearPath()
{
    isInitPath = false;
    pathCurrent = 0;
    splinePath.Reset();
    path.clear();
}

// A new walk replaces the pending callback without calling it. With an empty callback the
// pedestrian goes back to Pathing on arrival, as WalkToTarget decides.
void PedestrianController::WalkToPosition(const glm::vec3& point, std::function<void()> onComplete)
{
    targetPoint = point;
    onWalkToPositionComplete = std::move(onComplete);
    ChangeState(State::Investigating);
}

void PedestrianController::TurnToTarget(const glm::vec3& point) { TurnToDirection(Normalized(point - xForm->position())); }

// Only sets the goal; TurnBody does the turning over the following frames. The double cross
// product removes the part of d along up: with up = (0,1,0), d = (3,4,0) becomes (3,0,0). A zero
// or purely vertical d leaves nothing to look along, so the earlier goal stays.
void PedestrianController::TurnToDirection(const glm::vec3& d)
{
    const glm::vec3 up = xForm->up();
    const glm::vec3 flat = glm::cross(up, glm::cross(d, up));
    if (glm::dot(flat, flat) <= 0.0f)
        return;
    targetRotation = engine::Quaternion::LookRotation(flat, up);
}

float PedestrianController::CapsuleHeight() const { return bodyCollider ? bodyCollider->height() : 1.8f; }

// Uses the rider's environment mask so that pedestrians test against the same layers. A mask of 0
// would let the rays hit nothing, so it counts as unset and the environment layer stands in.
int PedestrianController::RayMask() const
{
    Korvan* k = Korvan::Instance ? Korvan::Instance : Korvan::runKorvan.Invoke();
    if (k && k->movement() && k->movement()->environmentMask != 0)
        return k->movement()->environmentMask;
    return 1 << Layers::ENVIRONMENT;
}

bool PedestrianController::InWalkState() const
{
    // Without an animation controller a pedestrian is always walking.
    if (!animator || !animator->hasController())
        return true;
    return animator->GetCurrentStateInfo(0).IsName(ANIMATION_STATE_WALK);
}

// One frame of walking the path. The steps build on each other: Steer sets the goal rotation and
// speed_modifier that the walk uses, Step moves along the heading, and KeepToGround then corrects
// the height and renews the heading for the next step.
void PedestrianController::WalkPath()
{
    // Points must not be read from a spline that is still setting up, so the walker waits and
    // tries again on the next call.
    if (splinePath && !splinePath->isInitialized())
        return;
    if (!isInitPath) {
        InitPath();
        if (path.empty()) {
            KeepHome();
            return;
        }
    }
    if (path.empty())
        return;
    const glm::vec3 pos = xForm->position();
    const glm::vec3 toDestination = destinationNode - pos;
    // On arrival the walk goes to the neighbouring node and turns round at the ends. With four
    // nodes, a forward walker reaching node 3 flips and heads for 2. With two nodes each arrival
    // swaps ends.
    if (glm::dot(toDestination, toDestination) < TARGET_DISTANCE_CHANGE_SQR) {
        const int last = static_cast<int>(path.size()) - 1;
        if (path.size() == 2) {
            isPathForward = !isPathForward;
            pathCurrent = isPathForward ? 1 : 0;
        } else {
            if ((isPathForward && pathCurrent >= last) || (!isPathForward && pathCurrent <= 0))
                isPathForward = !isPathForward;
            pathCurrent = std::clamp(pathCurrent + (isPathForward ? 1 : -1), 0, last);
        }
        EvaluateSegment();
    }
    targetPoint = destinationNode;
    Steer(Normalized(targetPoint - xForm->position()));
    Step();
    KeepToGround();
}

// Turns the spline into world-space nodes once, then places the pedestrian on them. An unusable
// path is dropped and the current position becomes home.
void PedestrianController::InitPath()
{
    isInitPath = true;
    path.clear();
    if (engine::Spline* spline = splinePath.Get()) {
        // A pooled section may stand elsewhere than when its path woke.
        spline->RefreshTransform();
        for (const glm::vec3& p : spline->points())
            path.push_back(spline->ToWorld(p));
    }
    const float tf = crowdController ? crowdController->GetStartTF(*this) : 0.0f;
    // A path needs two distinct points: one whose points all coincide (or a
    // single point) has no segment to walk, and the pedestrian keeps its spot.
    const int next = path.size() >= 2 ? NextNodeForTF(path, tf, startForward) : -1;
    float sum = 0.0f;
    SquaredLengths(path, sum);
    // The length test is needed beside the node test because NextNodeForTF answers for two points
    // without measuring them, even when they coincide.
    if (next < 0 || sum <= 0.0f) {
        path.clear();
        splinePath.Reset();
        homePosition = xForm->position();
        return;
    }
    xForm->SetPosition(InterpolatedPathPosition(path, tf));
    isPathForward = startForward;
    pathCurrent = next;
    KeepToGround();
    const int last = static_cast<int>(path.size()) - 1;
    if ((isPathForward && pathCurrent == 0) || (!isPathForward && pathCurrent == last))
        isPathForward = !isPathForward;
    EvaluateSegment();
    const int faceIndex = std::clamp(isPathForward ? pathCurrent - 1 : pathCurrent, 0, last);
    const glm::vec3 d = path[static_cast<size_t>(faceIndex)] - xForm->position();
    if (glm::dot(d, d) > 0.0f) {
        const glm::vec3 up = xForm->up();
        const glm::vec3 flat = glm::cross(up, glm::cross(d, up));
        if (glm::dot(flat, flat) > 0.0f) {
            xForm->SetRotation(engine::Quaternion::LookRotation(flat, up));
            // The goal is set to the rotation just taken, otherwise TurnBody would start turning
            // the walker toward an older goal.
            targetRotation = xForm->rotation();
        }
    }
}

void PedestrianController::EvaluateSegment()
{
    if (path.size() < 2)
        return;
    const int last = static_cast<int>(path.size()) - 1;
    pathCurrent = std::clamp(pathCurrent, 0, last);
    int originIndex = isPathForward ? pathCurrent - 1 : pathCurrent + 1;
    originIndex = std::clamp(originIndex, 0, last);
    const glm::vec3 origin = path[static_cast<size_t>(originIndex)];
    const glm::vec3 destination = path[static_cast<size_t>(pathCurrent)];
    origin_to_destination = Normalized(destination - origin);
    // The side follows the walking direction: heading +z shifts the nodes along x by
    // PATH_SIDE_OFFSET, heading -z by the opposite amount. Walkers going opposite ways therefore
    // use different lanes, and a walker that turns round changes lane.
    const glm::vec3 side = glm::cross(WORLD_UP, origin_to_destination) * PATH_SIDE_OFFSET;
    originNode = origin + side;
    destinationNode = destination + side;
    targetPoint = xForm->position();
}

void PedestrianController::StartIdle()
{
    // The draw comes before the animator check, so a pedestrian without an animator uses up a draw
    // as well.
    const int k = DrawInt(3);
    if (animator) {
        animator->SetTrigger(ANIMATION_IDLE[static_cast<size_t>(k)]);
        animator->SetBool(ANIMATION_FLAG_STATIONARY, true);
    }
}

// Walks back once the pedestrian has strayed beyond the home distance, otherwise stands idle.
void PedestrianController::KeepHome()
{
    const glm::vec3 d = homePosition - xForm->position();
    if (glm::dot(d, d) > TARGET_DISTANCE_STATIONARY_GO_HOME_SQR) {
        Steer(Normalized(d));
        Step();
        if (animator)
            animator->SetBool(ANIMATION_FLAG_STATIONARY, false);
    } else if (animator && animator->hasController() && InWalkState()) {
        StartIdle();
    }
    KeepToGround();
}

void PedestrianController::WalkToTarget()
{
    const glm::vec3 d = targetPoint - xForm->position();
    if (glm::dot(d, d) < TARGET_DISTANCE_CHANGE_SQR) {
        if (onWalkToPositionComplete) {
            // The callback is moved out and the member cleared before the call, because the
            // callback may itself call WalkToPosition; clearing afterwards would wipe out the
            // callback of that new walk.
            auto done = std::move(onWalkToPositionComplete);
            onWalkToPositionComplete = nullptr;
            done();
        } else {
            ChangeState(State::Pathing);
        }
        return;
    }
    Steer(Normalized(d));
    Step();
    KeepToGround();
}

// Bends the wanted direction by the crowd members within SEPARATION_RANGE, then sets the goal
// rotation and the speed factor. Distances are compared squared, so the root is taken only for
// members in range.
void PedestrianController::Steer(glm::vec3 d)
{
    if (CrowdController* crowd = crowdController.Get()) {
        bool counted = false;
        const glm::vec3 pos = xForm->position();
        for (PedestrianController* other : crowd->GetPedestrians()) {
            if (!other || other == this)
                continue;
            const glm::vec3 between = other->transform()->position() - pos;
            const float s = glm::dot(between, between);
            if (s > SEPARATION_RANGE * SEPARATION_RANGE)
                continue;
            const float distance = std::sqrt(s);
            d += Normalized(between) * -(distance * (1.0f / SEPARATION_RANGE) * 0.75f + 0.25f);
            counted = true;
        }
        // The added pushes change the length of d, and the speed factor below needs a dot product
        // of unit vectors.
        if (counted)
            d = Normalized(d);
    }
    TurnToDirection(d);
    const float dot = glm::dot(xForm->forward(), d);
    // Walkers slow down while facing away from where they want to go. Facing within 90 degrees
    // gives 1, a dot of -0.5 gives 0.875 and the opposite direction gives 0.75, with no jump at 0.
    speed_modifier = dot >= 0.0f ? 1.0f : (dot + 1.0f) * 0.25f + 0.75f;
}

// Moves along the heading left by ShadowAndHeading, not along the goal direction, so a walker
// curves round as its body turns. Outside the walk animation or before an obstacle it stays where
// it is.
void PedestrianController::Step()
{
    if (!InWalkState() || ObstacleAhead())
        return;
    const float s = state == State::Chasing ? chaseSpeed : speed;
    xForm->SetPosition(xForm->position() + heading * engine::Time::DeltaTime() * s * speed_modifier);
}

bool PedestrianController::ObstacleAhead()
{
    const float now = engine::Time::GameTime();
    // The last answer is reused for WALKING_RAYCAST_DELAY to save raycasts. The second test makes
    // sure a ray has been cast before its result is used.
    if (now - lastRaycastForwardTime < WALKING_RAYCAST_DELAY && lastRaycastForwardTime > 0.0f)
        return lastRaycastForwardResult;
    const glm::vec3 origin = xForm->position() + xForm->up() * (CapsuleHeight() * 0.25f);
    lastRaycastForwardResult =
        engine::Physics::Raycast(origin, xForm->forward(), 1.0f, RayMask(), engine::QueryTriggerInteraction::Ignore);
    lastRaycastForwardTime = now;
    return lastRaycastForwardResult;
}

// While grounded, the height is interpolated between two probed ground points, so a new probe is
// needed only once the walker has left the stretch between them. Without ground it sinks and
// probes again after a delay.
void PedestrianController::KeepToGround()
{
    const float now = engine::Time::GameTime();
    if (isGrounded) {
        const glm::vec3 f = xForm->forward();
        const glm::vec3 pos = xForm->position();
        const float a = glm::dot(lastGroundingPoint, f);
        const float p = glm::dot(pos, f);
        const float b = glm::dot(nextGroundingPoint, f);
        // Distances are taken along the forward axis. Points at 10 and 10.5 with the walker at
        // 10.2 give t = 0.4. Passing this test also means b - a is above zero, so the division
        // below holds. Walking past the next point or turning away fails it and leads to a new
        // probe.
        if (p - a >= 0.0f && p - a < b - a) {
            const float t = (p - a) / (b - a);
            xForm->SetPosition({pos.x, engine::Mathf::Lerp(lastGroundingPoint.y, nextGroundingPoint.y, t), pos.z});
            const glm::quat from = engine::Quaternion::FromToRotation(WORLD_UP, lastGroundingNormal);
            const glm::quat to = engine::Quaternion::FromToRotation(WORLD_UP, nextGroundingNormal);
            ShadowAndHeading(engine::Quaternion::Slerp(from, to, t) * WORLD_UP);
            return;
        }
        ProbeGround();
        return;
    }
    if (now - lastGroundingCheck <= GROUNDING_CHECK_DELAY) {
        xForm->SetPosition(xForm->position() - WORLD_UP * (2.5f * engine::Time::DeltaTime()));
        return;
    }
    ProbeGround();
}

// Casts down from one capsule height above the position, so ground slightly above the feet is
// found as well as ground up to 0.2 below. A second ray half a unit ahead along the slope finds
// the next point. Both points are needed; missing either one counts as not grounded and starts the
// delay in KeepToGround.
void PedestrianController::ProbeGround()
{
    const float h = CapsuleHeight();
    const glm::vec3 start = xForm->position() + xForm->up() * h;
    const int mask = RayMask();
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(start, -WORLD_UP, hit, h + 0.2f, mask, engine::QueryTriggerInteraction::Ignore)) {
        lastGroundingPoint = hit.point + WORLD_UP * 0.1f;
        lastGroundingNormal = hit.normal;
        isGrounded = true;
        const glm::vec3 ahead = start + glm::cross(xForm->right(), lastGroundingNormal) * 0.5f;
        if (engine::Physics::Raycast(ahead, -WORLD_UP, hit, h + 0.2f, mask, engine::QueryTriggerInteraction::Ignore)) {
            nextGroundingPoint = hit.point + WORLD_UP * 0.1f;
            nextGroundingNormal = hit.normal;
        } else {
            isGrounded = false;
            lastGroundingCheck = engine::Time::GameTime();
        }
    } else {
        isGrounded = false;
        lastGroundingCheck = engine::Time::GameTime();
    }
    // In the Hit state the shadow's visibility is left as it is.
    if (shadowObject && state != State::Hit)
        shadowObject->SetActive(isGrounded);
}

void PedestrianController::ShadowAndHeading(const glm::vec3& n)
{
    if (shadowObject)
        shadowObject->transform()->SetRotation(engine::Quaternion::FromToRotation(WORLD_UP, n));
    // The cross product lies in the ground plane, so uphill the heading climbs with the slope.
    // Where it would point down, the plain forward axis is used and KeepToGround lowers the height
    // instead.
    heading = glm::cross(xForm->right(), n);
    if (heading.y < 0.0f)
        heading = xForm->forward();
}

void PedestrianController::LateUpdate() { TurnBody(); }

void PedestrianController::TurnBody()
{
    // The blend aims at 1 in the moving states and 0 in the standing ones. States not listed keep
    // their rotation untouched.
    float aim = 0.0f;
    switch (state) {
    case State::Pathing:
    case State::Investigating:
    case State::Crowding:
    case State::Chasing:
        aim = 1.0f;
        break;
    case State::Shocked:
    case State::Concerned:
    case State::Laughing:
    case State::Attack:
        aim = 0.0f;
        break;
    default:
        return;
    }
    const float dt = engine::Time::DeltaTime();
    if (dt <= 0.0f)
        return;
    spineBlendValue = engine::Mathf::SmoothDamp(spineBlendValue, aim, spineBlendValueVelocity, 0.1f);
    // Without spine blending the whole body turns at turnSpeed degrees per second, and the blend
    // value has no effect on it.
    if (!shouldBlendSpine) {
        xForm->SetRotation(engine::Quaternion::RotateTowards(xForm->rotation(), targetRotation, turnSpeed * dt));
        return;
    }
    const glm::quat current = xForm->rotation();
    // All rotations are worked out before one is written, so each bone blends from its pose as it
    // stood at the start. Index 2 is the body; a missing bone takes the body's rotation as its
    // base.
    for (int i = 0; i < spineCount; ++i) {
        engine::Transform* bone = spine[static_cast<size_t>(i)] ? spine[static_cast<size_t>(i)] : xForm;
        const glm::quat goal = engine::Quaternion::SlerpUnclamped(current, targetRotation, assistRate[i]);
        spineRotation[i] = engine::Quaternion::RotateTowards(spineRotation[i], goal,
                                                             turnSpeed * dt * speedRatio[i] * spineBlendValue);
        rotations[i] = engine::Quaternion::SlerpUnclamped(bone->rotation(), spineRotation[i],
                                                          blendRatio[i] * spineBlendValue);
    }
    // The body is written first, because turning a parent carries its children along and would
    // shift chest and head rotations that were already set.
    xForm->SetRotation(rotations[2]);
    if (spine[1])
        spine[1]->SetRotation(rotations[1]);
    if (spine[0])
        spine[0]->SetRotation(rotations[0]);
}

} // namespace korvan
