/*
 * Drives a chase camera through a chain of nested nodes. Step does the work: it eases a followed
 * position and a heading toward the target, adds lean, landing dip and the intro shot's offset,
 * then writes the poses and the field of view. It runs from LateUpdate, or from UpdateCamera when
 * the caller steps the rig itself. Snap drops the smoothing state and starts again at the target,
 * and both PlayIntroShots and ReclaimCamera rely on it.
 */
#include "rider/FollowCamera.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/base/Quaternion.h"
#include "engine/base/Vector.h"
#include "engine/base/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/SkateController.h"

namespace korvan {

FollowCamera* FollowCamera::instance = nullptr;

namespace {

// Frame-rate independent approach of `rate` per second over h seconds.
float Approach(float rate, float h)
{
    // Two steps of h/2 leave the same remainder as one of h. Rate 6 at h = 1/60 covers 1 -
    // exp(-0.1), about 9.5% of the gap, and h = 0 covers none.
    return 1.0f - std::exp(-rate * h);
}

float SmoothStep01(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

engine::Transform* Child(engine::Transform* parent, const char* name)
{
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    return go->transform();
}

} // namespace

void FollowCamera::Awake()
{
    instance = this;
}

void FollowCamera::OnDestroy()
{
    // Another camera may have taken over instance since, and must keep it.
    if (instance == this)
        instance = nullptr;
}

void FollowCamera::BuildRig()
{
    // Several entry points call this, so only the first call builds. Each level carries one
    // effect: Float the dip, Offset the shot's place, Camera the aim and roll, Pivot the streak
    // direction.
    if (float_)
        return;
    float_ = Child(transform(), "Float");
    offset_ = Child(float_, "Offset");
    camera_ = Child(offset_, "Camera");
    pivot_ = Child(camera_, "Pivot");
    camera_->gameObject()->SetTag("MainCamera");
    cameraComponent_ = camera_->gameObject()->AddComponent<engine::Camera>();
    cameraComponent_->fieldOfView = minFieldOfView;
    cameraComponent_->farClipPlane = 400.0f;
}

float FollowCamera::FieldOfViewFor(float speed) const
{
    // The floor on the divisor covers equal speeds. A quarter of the way from minSpeed to maxSpeed
    // eases to about 0.16 of the field of view range.
    const float t = std::clamp((speed - minSpeed) / std::max(maxSpeed - minSpeed, 1e-3f), 0.0f, 1.0f);
    return minFieldOfView + (maxFieldOfView - minFieldOfView) * SmoothStep01(t);
}

void FollowCamera::Snap()
{
    BuildRig();
    if (!target)
        return;
    followed_ = target->position();
    glm::vec3 fw = target->forward();
    fw.y = 0.0f;
    // A target facing straight up or down has no flat direction, so the old heading stays.
    if (glm::length(fw) > 1e-4f)
        heading_ = glm::normalize(fw);
    lean_ = 0.0f;
    dip_ = 0.0f;
    // A zero step eases nothing; it only writes the state set above to the nodes.
    Step(0.0f);
    lastPosition_ = transform()->position();
}

void FollowCamera::PlayIntroShots(bool introSkipped)
{
    Snap();
    // A skipped intro starts at the end of the opening shot, so the blend to the ride-behind shot
    // still plays.
    introTimer_ = introSkipped ? introShotTime : 0.0f;
    introSkipped_ = introSkipped;
    // The rider hides its face from the close opening shot.
    if (movement)
        movement->coverFace = !introSkipped;
    if (cameraComponent_)
        cameraComponent_->fieldOfView = introSkipped ? shotBFOV : shotAFOV;
    Step(0.0f);
    // Step invokes this event only when the timer crosses introShotTime, which a timer that starts
    // there never does.
    if (introSkipped)
        onSecondShot.Invoke();
}

void FollowCamera::OrientStreakPivot()
{
    // The streaks lean toward where the rig is going, a third of the way
    // from where the camera looks.
    const glm::vec3 p = transform()->position();
    const glm::vec3 moved = p - lastPosition_;
    lastPosition_ = p;
    if (!pivot_ || glm::length(moved) < 1e-6f)
        return;
    const glm::vec3 fw = camera_->forward();
    const glm::vec3 f = engine::Vector::Slerp(fw, glm::normalize(moved), 0.3f);
    if (glm::length(f) > 1e-6f)
        pivot_->SetRotation(engine::Quaternion::LookRotation(glm::normalize(f), camera_->up()));
}

void FollowCamera::ReclaimCamera()
{
    BuildRig();
    camera_->SetParent(offset_, false);
    camera_->SetLocalPosition(glm::vec3(0.0f));
    Snap();
}

void FollowCamera::Dip(float strength)
{
    // The deeper dip wins, so a light landing during a heavy one doesn't lift the camera.
    dip_ = std::max(dip_, std::clamp(strength, 0.0f, 1.0f) * dipDepth);
}

void FollowCamera::UpdateCamera(float h)
{
    Step(h);
    steppedThisFrame_ = true;
}

void FollowCamera::LateUpdate()
{
    // The board controller's substeps already moved the rig this frame.
    if (manual_ && steppedThisFrame_) {
        steppedThisFrame_ = false;
        return;
    }
    steppedThisFrame_ = false;
    Step(engine::Time::DeltaTime());
}

void FollowCamera::Step(float h)
{
    BuildRig();
    // While another camera holds the camera node, the rig does not drive it.
    if (camera_->parent() != offset_)
        return;
    // The override pose is taken whole: the child offsets are cleared so the camera sits exactly
    // on it. The followed position and heading are left alone, and following resumes from them
    // afterwards.
    if (override_) {
        transform()->SetPositionAndRotation(override_->position(), override_->rotation());
        float_->SetLocalPosition(glm::vec3(0.0f));
        offset_->SetLocalPosition(glm::vec3(0.0f));
        offset_->SetLocalRotation(glm::quat(1, 0, 0, 0));
        camera_->SetLocalRotation(glm::quat(1, 0, 0, 0));
        return;
    }
    if (!target)
        return;

    // Position: each axis of the target (in the heading's frame) has its own rate.
    const glm::vec3 goal = target->position();
    // heading_ must stay flat and of unit length, or side and the split of delta below would be
    // skewed.
    const glm::vec3 side = glm::normalize(glm::cross(glm::vec3(0, 1, 0), heading_));
    const glm::vec3 delta = goal - followed_;
    const float dx = glm::dot(delta, side), dy = delta.y, dz = glm::dot(delta, heading_);
    // Uses the heading from before this step's turn, the same one that split delta.
    followed_ += side * (dx * Approach(followRate.x, h)) + glm::vec3(0, 1, 0) * (dy * Approach(followRate.y, h)) +
                 heading_ * (dz * Approach(followRate.z, h));

    // Heading: the course direction when the board knows it, else the target's.
    glm::vec3 wanted = movement ? movement->sectionForward() : target->forward();
    wanted.y = 0.0f;
    if (glm::length(wanted) > 1e-4f) {
        wanted = glm::normalize(wanted);
        heading_ = glm::normalize(heading_ + (wanted - heading_) * Approach(turnRate, h));
    }

    // Lean with the steering, dip on landings.
    const float turn = movement ? std::clamp(movement->leanFactor(), -1.0f, 1.0f) : 0.0f;
    lean_ += (turn * leanAngle - lean_) * Approach(6.0f, h);
    dip_ -= dip_ * Approach(dipRecovery, h);

    // The opening shot beside the rider blends into the ride-behind shot.
    glm::vec3 place = offset;
    if (introTimer_ >= 0.0f) {
        const float before = introTimer_;
        introTimer_ += h;
        // Negative during the opening shot, which SmoothStep01 clamps to 0, so the camera holds at
        // introOffset until introShotTime.
        const float blend = SmoothStep01((introTimer_ - introShotTime) / std::max(shotBlendTime, 1e-3f));
        place = introOffset + (offset - introOffset) * blend;
        if (before < introShotTime && introTimer_ >= introShotTime && h > 0.0f)
            onSecondShot.Invoke();
        // A negative timer means no intro is running.
        if (blend >= 1.0f)
            introTimer_ = -1.0f;
    }

    transform()->SetPositionAndRotation(followed_, engine::Quaternion::LookRotation(heading_));
    float_->SetLocalPosition({0.0f, -dip_, 0.0f});
    offset_->SetLocalPosition(place);
    // Both offsets are in the rig's frame, so this points from the camera's place to the look
    // point; the two must differ for normalize to work.
    const glm::vec3 look = lookOffset - place;
    glm::quat aim = engine::Quaternion::LookRotation(glm::normalize(look));
    // Multiplied on the right, the roll turns about the camera's own viewing axis and leaves the
    // aim unchanged.
    aim = aim * glm::angleAxis(glm::radians(lean_), glm::vec3(0, 0, 1));
    camera_->SetLocalRotation(aim);

    OrientStreakPivot();

    if (cameraComponent_) {
        const float speed = movement ? glm::length(movement->velocity) : 0.0f;
        const float fov = FieldOfViewFor(speed);
        if (introTimer_ >= 0.0f && introTimer_ < introShotTime) {
            // The opening shot narrows as it holds.
            const float t = std::clamp(introTimer_ / std::max(introShotTime, 1e-3f), 0.0f, 1.0f);
            cameraComponent_->fieldOfView = shotAFOV + (shotAFOVEnd - shotAFOV) * t;
        } else if (introTimer_ >= introShotTime) {
            // Starts from shotBFOV and reaches the speed-based value as the position blend ends,
            // so the easing below takes over close to its goal.
            const float blend = SmoothStep01((introTimer_ - introShotTime) / std::max(shotBlendTime, 1e-3f));
            cameraComponent_->fieldOfView = shotBFOV + (fov - shotBFOV) * blend;
        } else {
            cameraComponent_->fieldOfView += (fov - cameraComponent_->fieldOfView) * Approach(3.0f, h);
        }
    }
    // The face is uncovered at unblockFaceTime, or when the intro ends if that comes first.
    if (movement && movement->coverFace && (introSkipped_ || introTimer_ < 0.0f || introTimer_ >= unblockFaceTime))
        movement->coverFace = false;
}

} // namespace korvan
