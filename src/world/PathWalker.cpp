/*
 * Tracks a distance along the spline and turns it into a pose on each physics step. Play resets
 * the pose and starts the movement; the first step with a ready spline calls PlaceOnPath, which
 * projects the object onto the path and remembers how far beside it it stood. Changing the path or
 * disabling the object clears isInit, so that projection is made again from wherever the object
 * then is.
 */
#include "world/PathWalker.h"

#include <algorithm>

#include "engine/base/Mathf.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Spline.h"
#include "engine/scene/Transform.h"
#include "ui/IUngroundable.h"

namespace korvan {

void PathWalker::Awake()
{
    rb = GetComponent<engine::Rigidbody>();
    // Kept under its parent: a pooled section stands elsewhere each time.
    startPosition = transform()->localPosition();
    startRotation = transform()->localRotation();
    engine::Ref<PathWalker> self(this);
    for (engine::Transform* t = transform(); t; t = t->parent()) {
        for (engine::Component* c : t->gameObject()->GetComponents<engine::Component>()) {
            if (auto* u = dynamic_cast<IUngroundable*>(c)) {
                u->onUnground().Subscribe([self] {
                    if (PathWalker* w = self.Get())
                        w->Stop();
                });
            }
        }
    }
}

void PathWalker::OnEnable()
{
    if (!isPlaying && playOnEnable)
        Play();
}

void PathWalker::OnDisable()
{
    isPlaying = false;
    isInit = false;
}

void PathWalker::Play()
{
    transform()->SetLocalPosition(startPosition);
    transform()->SetLocalRotation(startRotation);
    // The body gets the pose as well, because StepPath reads its current rotation from the body.
    if (rb) {
        rb->SetPosition(transform()->position());
        rb->SetRotation(transform()->rotation());
    }
    isPlaying = true;
    pathDistance = startPathDistance;
}

void PathWalker::SetPath(engine::Spline* spline)
{
    path = engine::Ref<engine::Spline>(spline);
    isInit = false;
}

void PathWalker::ClearPath()
{
    path.Reset();
    isInit = false;
}

void PathWalker::SetCallbacks(std::function<void(const glm::vec3&, const glm::quat&)> callback)
{
    Move = std::move(callback);
    bUsingMovementCallbacks = true;
}

void PathWalker::PlaceOnPath()
{
    engine::Spline& spline = *path;
    const glm::vec3 former = transform()->position();
    const glm::vec3 local = spline.ToLocal(former);
    const float t = spline.GetNearestPointTF(local);
    const glm::vec3 onPath = spline.Interpolate(t);
    transform()->SetPosition(spline.ToWorld(onPath));
    transform()->SetRotation(spline.OrientationWorld(t, !isForward));
    // Kept in spline space and added back on each step, so a walker placed beside the path stays
    // beside it.
    offset = local - onPath;
    // Shifts the noise by the starting z, so walkers at different places do not sway in step.
    wanderOffset = former.z;
    pathDistance = spline.TFToDistance(t);
    // A negative value means not yet known; only the first placement fills it in.
    if (startPathDistance < 0.0f)
        startPathDistance = pathDistance;
    isInit = true;
    isForward = startForward;
}

void PathWalker::FixedUpdate() { StepPath(engine::Time::FixedDeltaTime()); }

void PathWalker::StepPath(float dt)
{
    engine::Spline* spline = path.Get();
    if (!spline || !spline->isInitialized())
        return;
    // Placement comes before the isPlaying check, so even a stopped walker is put on its path.
    if (!isInit)
        PlaceOnPath();
    if (!isPlaying)
        return;
    const float length = spline->length();
    // The clamp lands exactly on the ends, which the equality tests below rely on: on a length of
    // 10, 9.99 plus 0.02 gives 10.
    pathDistance = std::clamp(pathDistance + (isForward ? speed : -speed) * dt, 0.0f, length);
    const glm::quat current = rb ? rb->rotation() : transform()->rotation();
    const float n = engine::Mathf::PerlinNoise((engine::Time::GameTime() + wanderOffset) * 0.3f, 0.0f);
    // Maps noise of 0 to 1 onto -1 to 1: 0.75 becomes a shift of 0.5.
    const glm::vec3 wander(2.0f * n - 1.0f, 0.0f, 0.0f);
    const float t = spline->DistanceToTF(pathDistance);
    const glm::vec3 target = spline->ToWorld(spline->Interpolate(t) + offset + wander + GROUND_OFFSET);
    bool backward = (flipDirectionOnReverse || startForward) && !isForward;
    if (!flipDirectionOnReverse && !startForward)
        backward = true;
    const glm::quat goal = spline->OrientationWorld(t, backward);
    // The callback receives the full goal rotation, without the turnSpeed limit, and must move the
    // object itself.
    if (bUsingMovementCallbacks) {
        if (Move)
            Move(target, goal);
    } else {
        const glm::quat turned = engine::Quaternion::RotateTowards(current, goal, turnSpeed * dt);
        if (rb) {
            rb->MovePosition(target);
            rb->MoveRotation(turned);
        } else {
            transform()->SetPositionAndRotation(target, turned);
        }
    }
    if (pathDistance == 0.0f || pathDistance == length) {
        switch (moveType) {
        // The distance stays clamped at the end, and enabling the object again no longer starts
        // it.
        case MoveType::Once: playOnEnable = false; break;
        case MoveType::PingPong: isForward = !isForward; break;
        // Jumps to the opposite end: a forward walker goes from length to 0, a reversed one from 0
        // to length.
        case MoveType::Loop: pathDistance = isForward ? 0.0f : length; break;
        }
    }
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<PathWalker>("PathWalker"), true);
}

} // namespace korvan
