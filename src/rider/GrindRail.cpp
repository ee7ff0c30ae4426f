/*
 * Runs a per-frame task that compares the rider with the nearest point of a spline and either
 * steers an airborne rider toward it or starts a grind. Enabling starts the task, which waits for
 * the spline, refreshes its placement and takes its ends before the first check; disabling stops
 * it, so the next enable measures again. The steering goes through the rider's SkateController,
 * where the rail passes itself as the context and clears the assist only while it is that context.
 */
#include "rider/GrindRail.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/base/Mathf.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Spline.h"
#include "engine/scene/Transform.h"
#include "rider/Korvan.h"
#include "rider/SkateController.h"

namespace korvan {

namespace {

const bool registeredByName = (engine::ComponentRegistry::Register<GrindRail>("GrindRail"), true);

float SignOf(float x)
{
    return x >= 0.0f ? 1.0f : -1.0f;
}

} // namespace

float GrindRail::SnapLimit(const glm::vec3& riderToNearest, float minSnap, float maxSnap)
{
    const float len = glm::length(riderToNearest);
    // The absolute value treats an offset below the rail like one above it, and a zero offset
    // counts as fully upright. With limits 1 and 3, an offset of (3, 4, 0) has length 5 and upness
    // 0.8, which gives 2.6.
    const float upness = len > 0.0f ? std::fabs(riderToNearest.y / len) : 1.0f;
    return minSnap + (maxSnap - minSnap) * upness;
}

IGrindRail::ApproachDirection GrindRail::Approach(const glm::vec3& railRight, const glm::vec3& riderForward)
{
    return glm::dot(railRight, riderForward) > 0.0f ? ApproachDirection::Left : ApproachDirection::Right;
}

void GrindRail::Awake()
{
    spline_ = GetComponent<engine::Spline>();
    if (spline_) {
        spline_->SetCheckTransformChanges(false);
        splineXForm = spline_->transform();
    }
}

void GrindRail::OnEnable()
{
    StartTask(GrindCheck());
}

void GrindRail::OnDisable()
{
    StopAllTasks();
}

void GrindRail::TakeEnds()
{
    start = spline_->InterpolateWorld(0.0f);
    end = spline_->InterpolateWorld(1.0f);
    target = Korvan::Instance;
}

engine::Task GrindRail::GrindCheck()
{
    if (!spline_)
        co_return;
    if (!spline_->gameObject()->activeSelf())
        spline_->gameObject()->SetActive(true);
    while (!spline_->isInitialized())
        co_await engine::NextFrame{};
    // The spline no longer follows its node by itself: a pooled section is
    // placed before it is switched on, so the rail takes its placement here.
    spline_->RefreshTransform();
    TakeEnds();
    for (;;) {
        // After a snap the check runs again at once (the controller then
        // refuses the rail it grinds); at most once more in a frame.
        if (CheckFrame() == Outcome::Snapped)
            CheckFrame();
        co_await engine::NextFrame{};
    }
}

GrindRail::Outcome GrindRail::CheckFrame()
{
    // The rider is read anew each frame: a section made before the run's
    // rider exists (or kept across a restart) watches the current one.
    if (Korvan::Instance)
        target = Korvan::Instance;
    SkateController* controller = target ? target->movement() : nullptr;
    if (!controller || !controller->config || !spline_)
        return Outcome::OutOfPlay;
    const SkateMovementData::GrindSettings& g = controller->config->grindSettings;
    const glm::vec3 rider = target->transform()->position();
    // The range test uses world z alone and takes start as the lower end, so the rail has to run
    // toward positive z. The check begins assistRange before the start and stops endZone before
    // the end.
    if (!controller->AllowGrind(spline_) || rider.z < start.z - g.assistRange || rider.z > end.z - g.endZone) {
        if (controller->isDirectionAssistContext(this))
            controller->ClearDirectionAssist(this);
        return Outcome::OutOfPlay;
    }

    glm::vec3 nearest(0.0f);
    const float tf = spline_->GetNearestPointTFWorld(rider, &nearest);
    const float dist = glm::distance(rider, nearest);
    const glm::quat rot = spline_->OrientationWorld(tf);
    const glm::vec3 railRight = rot * glm::vec3(1.0f, 0.0f, 0.0f);

    Outcome outcome = Outcome::Watching;
    if (!controller->isGrounded() && dist < g.assistRange) {
        float lookAhead = g.assistLookAhead;
        // A rider still short of the nearest point gets a shorter look-ahead: with 5 set, a rider
        // at z 8 and the nearest point at z 10, the aim lies 3 along the rail.
        if (rider.z < nearest.z)
            lookAhead -= nearest.z - rider.z;
        const glm::vec3 aim = nearest + (rot * glm::vec3(0.0f, 0.0f, 1.0f)) * lookAhead;
        const glm::vec3 toAim = aim - rider;
        const glm::vec3 dir = glm::dot(toAim, toAim) > 0.0f ? glm::normalize(toAim) : glm::vec3(0.0f, 0.0f, 1.0f);
        const float side = SignOf(glm::dot(railRight, dir));
        // Beyond the near range, the velocity or the raw turn input must point to the same side as
        // the aim. SignOf(0) is 1, so a zero turn is excluded first, or it would count as steering
        // right.
        const bool sideMatches = lookAhead <= g.assistNearRange || side == SignOf(glm::dot(railRight, controller->velocity))
            || (controller->rawTurnInput != 0.0f && SignOf(controller->rawTurnInput) == side);
        const bool applies = sideMatches && glm::dot(rot * glm::vec3(0.0f, -1.0f, 0.0f), dir) > g.assistBelowCutoff;
        if (applies) {
            if (controller->canSetDirectionAssist(this)) {
                // The strength grows as the rider closes in: at distance 1 with a range of 4 it is
                // 0.75. The strict distance test above keeps it over 0 and rules out a zero range
                // here.
                controller->SetDirectionAssist(dir, this, 1.0f - dist / g.assistRange);
                outcome = Outcome::Assisting;
            }
        } else if (controller->isDirectionAssistContext(this)) {
            controller->ClearDirectionAssist(this);
        }
    } else if (controller->isDirectionAssistContext(this)) {
        controller->ClearDirectionAssist(this);
    }

    if (rider.y < nearest.y - g.snapBelowCutoff || dist > g.maxSnapDistance
        || dist > SnapLimit(rider - nearest, g.minSnapDistance, g.maxSnapDistance))
        return outcome;
    target->Grind(*this, Approach(railRight, target->transform()->forward()));
    return Outcome::Snapped;
}

} // namespace korvan
