/*
 * Films the rider in a chain of shots with a borrowed game camera node. Activate takes the node
 * and chooses the first shot; from then on LateUpdate updates the sway, decides whether to cut,
 * drifts after the rider, turns and finally zooms. FindNextPosition chooses a shot's place and
 * falls back on FollowTarget when the view is blocked. Both end in Cut, which restarts the shot
 * clock and the zoom that LateUpdate reads. A zone set through SetActionPoint suspends cuts and
 * drift, while turning and zooming go on.
 */
#include "rider/ActionCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/base/Quaternion.h"
#include "engine/base/Time.h"
#include "engine/base/Vector.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/CameraNoise.h"
#include "rider/DynamicFOV.h"
#include "rider/GameCamera.h"
#include "rider/Korvan.h"
#include "rider/Lookat.h"
#include "rider/ShadowScaler.h"
#include "rider/SkateController.h"

namespace korvan {

ActionCamera* ActionCamera::Instance = nullptr;

namespace {

constexpr auto NO_TRIGGERS = engine::QueryTriggerInteraction::Ignore;

float Ease(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

// Half the height over the depth is the tangent of half the angle. A height of 2 at depth 2 gives
// 2 × atan(0.5), about 53 degrees. The depth must be above zero, which FovUpdate checks before it
// calls this.
float ActionCamera::FramingAngle(float height, float depth)
{
    return 2.0f * std::atan((height * 0.5f) / depth) * 57.29578f;
}

void ActionCamera::Awake()
{
    Instance = this;
}

void ActionCamera::OnDestroy()
{
    // Awake lets a newer camera take over Instance, so an older one being destroyed must not clear
    // it.
    if (Instance == this)
        Instance = nullptr;
}

bool ActionCamera::crashed() const
{
    return movement && movement->isCrashed();
}

// Runs on each activation, after myCamera_ is set, because the helpers receive copies of that
// pointer and of the current target and limits.
void ActionCamera::BindHelpers()
{
    framing_ = GetComponent<DynamicFOV>();
    aim_ = GetComponent<Lookat>();
    shadows_ = GetComponent<ShadowScaler>();
    handheld_ = GetComponentInChildren<CameraNoise>(true);
    if (framing_) {
        framing_->SetEnabled(false);
        framing_->fovHeight = fovHeight;
        framing_->minFov = minFov;
        framing_->maxFov = maxFov;
        framing_->target = cameraTarget;
        framing_->xForm = transform();
        framing_->myCamera = myCamera_;
    }
    if (aim_) {
        aim_->SetEnabled(false);
        aim_->target = cameraTarget;
        aim_->xForm = transform();
    }
    if (shadows_) {
        shadows_->sourceCamera = myCamera_;
        shadows_->target = cameraTarget;
        shadows_->SetEnabled(true);
    }
    if (handheld_ && handheld_->transform() == transform())
        handheld_ = nullptr; // the sway must move a node below this one
    if (handheld_)
        handheld_->SetEnabled(handheldWobble);
}

void ActionCamera::AimAtTarget()
{
    if (aim_)
        aim_->Aim();
    else if (cameraTarget)
        transform()->LookAt(*cameraTarget);
}

// Without a game camera node or a target nothing changes and the camera stays inactive, so
// LateUpdate does nothing.
void ActionCamera::Activate()
{
    GameCamera* game = GameCamera::Instance;
    if (!game || !game->gameCameraXform || !cameraTarget)
        return;
    cameraNode_ = game->gameCameraXform;
    myCamera_ = game->gameCamera;
    BindHelpers();
    // No visible jump in a run: this node takes the camera's place, then
    // holds it. A played replay cuts straight to this camera.
    if (!Korvan::playingReplay.InvokeOr(false))
        transform()->SetPositionAndRotation(cameraNode_->position(), cameraNode_->rotation());
    // Sway left over from an earlier use would otherwise offset the camera node that is about to
    // hang below this one.
    if (handheld_)
        handheld_->transform()->SetLocalPosition(glm::vec3(0.0f));
    // The borrowed node gets an identity local pose, so from here on moving this transform, or the
    // sway node between them, is what moves the picture.
    cameraNode_->SetParent(handheld_ ? handheld_->transform() : transform(), false);
    cameraNode_->SetLocalPosition(glm::vec3(0.0f));
    cameraNode_->SetLocalRotation(glm::quat(1, 0, 0, 0));
    active_ = true;
    turnVelocity_ = glm::vec3(0.0f);
    FindNextPosition();
}

// A null spine keeps the earlier target. Filming starts only with a later Activate.
void ActionCamera::Init(engine::Transform* middleSpine)
{
    active_ = false;
    currentZone = nullptr;
    if (middleSpine)
        cameraTarget = middleSpine;
}

void ActionCamera::SetActionPoint(engine::Transform* zonePoint, ActionCameraZone* zone)
{
    currentZone = zone;
    if (zonePoint)
        transform()->SetPosition(zonePoint->position());
    AimAtTarget();
    // The zoom starts again from the widest angle, as after a cut, but the shot clock is left
    // running. A rider who leaves the zone after more than maxShotLength therefore gets a new shot
    // on the next LateUpdate, unless crashed.
    fovLerpTime_ = 0.0f;
    if (!myCamera_ && GameCamera::Instance)
        myCamera_ = GameCamera::Instance->gameCamera;
    if (myCamera_)
        myCamera_->fieldOfView = maxFov;
}

void ActionCamera::ExitActionZone(ActionCameraZone* zone)
{
    // Only the current holder can release the camera: if zone B took over before the rider left
    // zone A, A's exit changes nothing.
    if (zone == currentZone)
        currentZone = nullptr;
}

void ActionCamera::EvaluateCameraWobble()
{
    // At two units per second the strength goes from 0 to 1 in half a second and back just as
    // fast.
    const float step = 2.0f * engine::Time::DeltaTime();
    handheldWobbleStrength =
        std::clamp(handheldWobbleStrength + (handheldWobble ? step : -step), 0.0f, 1.0f);
    const float t = engine::Time::GameTime();
    // Sines of different speeds are added on x and y so the path does not visibly repeat in a
    // short loop. The strength scales the whole offset, so it fades to exactly zero.
    handheldWobbleDisplacement = glm::vec3((std::sin(t) + std::sin(-t / 8.0f)) * 0.55f,
                                           (std::sin(t + 0.5f) + std::sin(-t / 2.0f)) * 0.8f,
                                           2.0f * std::sin(-t) * 0.35f) *
                                 handheldWobbleStrength;
}

void ActionCamera::Deactivate()
{
    active_ = false;
    // The follow camera's own scaler takes the shadows back.
    if (shadows_)
        shadows_->SetEnabled(false);
    if (handheld_)
        handheld_->SetEnabled(false);
}

// The point to film, in world space; cameraTarget must be set. Sway takes precedence, so the slide
// from the crash object to the rider applies only at zero strength.
glm::vec3 ActionCamera::GetCameraTargetPosition()
{
    const glm::vec3 target = cameraTarget->position();
    if (handheldWobbleStrength > 0.0f)
        return target + handheldWobbleDisplacement;
    if (!crashObject)
        return target;
    trackBlendValue_ = std::clamp(trackBlendValue_ + engine::Time::UnscaledDeltaTime(), 0.0f, trackDuration);
    const float t = Ease(trackBlendValue_ / std::max(trackDuration, 1e-3f));
    return crashObject->position() + (target - crashObject->position()) * t;
}

// Starts a shot at the widest angle, from which FovUpdate eases in, and resets the clock that
// LateUpdate compares with the shot lengths.
void ActionCamera::Cut()
{
    if (myCamera_)
        myCamera_->fieldOfView = maxFov;
    fovLerpTime_ = 0.0f;
    lastTransitionTime_ = engine::Time::GameTime();
}

// Tries one random spot ahead of the rider. If it cannot be used, the shot comes from the follow
// position instead of another draw, so the search costs at most three physics queries.
void ActionCamera::FindNextPosition()
{
    const glm::vec3 p = GetCameraTargetPosition();
    const glm::vec3 eye{p.x, p.y + 0.5f, p.z};
    // A small generator of its own: shots do not disturb the game's random stream.
    rng_ = rng_ * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly, so u stays below 1. With a range of 3, a u of 0.25
    // gives an x of -1.5.
    const float u = static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
    glm::vec3 c{-xOffsetRange + 2.0f * xOffsetRange * u, eye.y, eye.z + shotZOffsetMax};
    engine::RaycastHit hit;
    if (engine::Physics::Linecast(eye, c, hit, obstructionMask, NO_TRIGGERS)) {
        // An obstacle this near leaves no room for a shot ahead.
        if (hit.distance < shotZOffsetMin) {
            FollowTarget(true);
            return;
        }
        const glm::vec3 back = eye - hit.point;
        // Steps back from the obstacle toward the rider: a hit 10 units away puts the camera 7
        // units away. The length check avoids normalizing a zero vector.
        c = hit.point + (glm::length(back) > 1e-4f ? glm::normalize(back) : glm::vec3(0.0f)) * 3.0f;
    }
    if (engine::Physics::Raycast(c, glm::vec3(0, -1, 0), hit, maxRayLength, obstructionMask, NO_TRIGGERS)) {
        c.y = hit.point.y + minGroundHeight;
        // The height has just changed, so the earlier line test no longer proves a clear view and
        // is repeated from the final spot.
        if (engine::Physics::Linecast(c, eye, obstructionMask, NO_TRIGGERS)) {
            FollowTarget(true);
            return;
        }
    } else {
        c.y = eye.y + 3.0f;
    }
    transform()->SetPosition(c);
    AimAtTarget();
    Cut();
}

// Immediate places the camera at the offset and counts as a cut; otherwise it closes part of the
// gap each frame and leaves the rotation to SmoothLookAt.
void ActionCamera::FollowTarget(bool immediate)
{
    const glm::vec3 f = GetCameraTargetPosition() + followOffset;
    if (immediate) {
        transform()->SetPosition(f);
        const glm::vec3 to = cameraTarget->position() - f;
        if (glm::length(to) > 1e-4f)
            transform()->SetRotation(engine::Quaternion::LookRotation(glm::normalize(to)));
        Cut();
        return;
    }
    const float speed = crashed() ? crashedFollowSpeed : followSpeed;
    // The share of the gap closed this frame: speed 1 at a 0.02 second step moves 2 percent of the
    // way. The clamp keeps a long frame from overshooting.
    const float k = std::clamp(speed * engine::Time::DeltaTime(), 0.0f, 1.0f);
    glm::vec3 pos = transform()->position();
    pos += (f - pos) * k;
    engine::RaycastHit hit;
    // Ground closer below than the offset height lifts the camera back to that height, so drifting
    // over rising ground does not sink it. An offset of zero or less skips the test.
    if (followOffset.y > 0.0f &&
        engine::Physics::Raycast(pos, glm::vec3(0, -1, 0), hit, followOffset.y, obstructionMask, NO_TRIGGERS))
        pos.y = hit.point.y + followOffset.y;
    transform()->SetPosition(pos);
}

bool ActionCamera::IsWithinViewingRange() const
{
    const float d = glm::distance(transform()->position(), cameraTarget->position());
    return d >= minTrackingDistance && d <= maxTrackingDistance;
}

// Damps the forward direction itself, with turnVelocity_ carrying the motion between frames. A
// zero time step or a target at the camera's own position gives no usable direction and leaves the
// rotation alone.
void ActionCamera::SmoothLookAt(float dt)
{
    const float smooth = crashed() ? crashedLookAtTime : followLookAtTime;
    const glm::vec3 to = GetCameraTargetPosition() + lookTargetOffset - transform()->position();
    if (glm::length(to) < 1e-4f || dt <= 0.0f)
        return;
    const glm::vec3 wanted = glm::normalize(to);
    const glm::vec3 fw = engine::Vector::SmoothDamp(transform()->forward(), wanted, turnVelocity_, smooth,
                                                    std::numeric_limits<float>::infinity(), dt);
    // The damped vector is not of unit length and can pass near zero when the two directions are
    // opposed, so it is checked before normalizing.
    if (glm::length(fw) > 1e-4f)
        transform()->SetRotation(engine::Quaternion::LookRotation(glm::normalize(fw)));
}

void ActionCamera::FovUpdate()
{
    if (!myCamera_)
        return;
    // Depth along the view axis, not plain distance, is what the framing angle needs.
    const float d = glm::dot(cameraTarget->position() - transform()->position(), transform()->forward());
    // Behind the camera the framing is as tight as allowed; at zero depth as wide.
    const float wanted = framing_ ? framing_->FieldOfViewAt(d)
                                  : (d < 0.0f ? minFov : (d == 0.0f ? maxFov : FramingAngle(fovHeight, d)));
    if (fovLerpTime_ < curveLerpDuration)
        fovLerpTime_ = std::min(curveLerpDuration, fovLerpTime_ + engine::Time::UnscaledDeltaTime());
    // The weight grows from 0 to 1 after a cut, and once it reaches 1 the wanted angle applies
    // directly. For a height of 2 at depth 4 that is about 28 degrees, which a minFov of 35 then
    // raises to 35.
    const float w = Ease(fovLerpTime_ / std::max(curveLerpDuration, 1e-3f));
    const float fov = myCamera_->fieldOfView + (wanted - myCamera_->fieldOfView) * w;
    myCamera_->fieldOfView = std::clamp(fov, minFov, maxFov);
}

// Runs in a fixed order: the sway feeds the aim point, and the turn and the zoom read the position
// that the cut or drift has just set.
void ActionCamera::LateUpdate()
{
    if (!active_ || !cameraTarget)
        return;
    // A replay's hand-held sway eases in and out with its flag.
    EvaluateCameraWobble();
    if (handheld_ && handheld_->enabled() != handheldWobble) {
        handheld_->SetEnabled(handheldWobble);
        if (!handheldWobble)
            handheld_->transform()->SetLocalPosition(glm::vec3(0.0f));
    }
    if (!currentZone) {
        const float t = engine::Time::GameTime() - lastTransitionTime_;
        // During a crash neither range nor shot length forces a cut; only a blocked view does.
        if (!crashed()) {
            if (!IsWithinViewingRange() && t > minShotLength)
                FindNextPosition();
            if (t > maxShotLength)
                FindNextPosition();
        }
        if (t > minShotLength &&
            engine::Physics::Linecast(cameraTarget->position(), transform()->position(), obstructionMask, NO_TRIGGERS))
            FindNextPosition();
        FollowTarget(false);
    }
    SmoothLookAt(engine::Time::DeltaTime());
    FovUpdate();
}

} // namespace korvan
