/*
 * Runs one grab as a small state machine held in two countdowns. OnTriggerEnter attaches the rider
 * and starts attachTimeRemaining; Update counts that down, then loads travelTimeRemaining and
 * steers along the course until it too runs out and EjectKorvan lets go. attachedKorvan is what
 * keeps Update working, and hasRun blocks a second grab until OnDisable clears it. OnDisable also
 * puts the carrier back at the pose Awake stored, so Awake has to run first.
 */
#include "world/DistanceBooster.h"

#include <limits>

#include <glm/geometric.hpp>

#include "core/SessionTally.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Time.h"
#include "engine/base/Vector.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/ICourseSection.h"
#include "rider/ITrickController.h"
#include "rider/Korvan.h"
#include "rider/KorvanTrick.h"
#include "course/MovementOverrideConfigData.h"
#include "rider/SkateController.h"
#include "rider/TimeScaleController.h"
#include "world/CourseSteering.h"

namespace korvan {

engine::Hook<void(engine::Transform*)> DistanceBooster::setCameraOverride;
engine::Hook<void(bool)> DistanceBooster::showScreens;
engine::Hook<engine::Transform*()> DistanceBooster::cameraTarget;
engine::Hook<void(Korvan&)> DistanceBooster::notifyHeliGrabStart;
engine::Hook<void(Korvan&)> DistanceBooster::notifyHeliGrabEnd;
engine::Hook<void()> DistanceBooster::abortScreenshot;

void DistanceBooster::Awake()
{
    startPosition = transform()->localPosition();
    startRotation = transform()->localRotation();
    // The action camera is not switched on anywhere here. It only lends its transform and field of
    // view, so its own component and object stay off.
    if (engine::Camera* cam = actionCamera.Get()) {
        cam->SetEnabled(false);
        cam->gameObject()->SetActive(false);
    }
}

// A null pose goes out both when disabling and when no action camera is set, while the screens
// follow isEnabled alone.
void DistanceBooster::EnableActionCamera(bool isEnabled)
{
    engine::Camera* cam = actionCamera.Get();
    setCameraOverride.Invoke(isEnabled && cam ? cam->transform() : nullptr);
    showScreens.Invoke(!isEnabled);
}

void DistanceBooster::OnTriggerEnter(engine::Collider& other)
{
    Korvan* player = Korvan::Instance;
    // A crashed player is refused before hasRun is set, so a later entry can still start the grab.
    if (hasRun || !player || (player->movement() && player->movement()->isCrashed()))
        return;
    Korvan* korvan = other.gameObject()->GetComponentInParent<Korvan>(true);
    // A racing ghost rides its recording: the carrier waits for the player
    // (a watched run's rider is the player's and is grabbed as recorded).
    if (!korvan || (korvan->bGhost && !korvan->isPlayer()))
        return;
    abortScreenshot.Invoke();
    attachedKorvan = korvan;
    hasRun = true;
    // The rider is moved to the start pose before Attach, so the attachment begins from there
    // rather than from wherever the trigger was touched.
    if (engine::Transform* start = attachStartPoint.Get())
        korvan->transform()->SetPositionAndRotation(start->position(), start->rotation());
    korvan->Attach(attachPoint.Get() ? attachPoint.Get() : transform(), attachTime, HELIGRAB_ANIMATION_OFFSET, true);
    if (SkateController* movement = korvan->movement())
        if (movement->tricks)
            movement->tricks->SetTrickInput(KorvanTrick::Heligrab);
    EnableActionCamera(true);
    attachTimeRemaining = attachTime;
    // The duration passed is 0.2 shorter than the grab: the default attachTime of 2 gives 1.8.
    if (TimeScaleController::instance)
        TimeScaleController::instance->SetTimescale(0.1f, attachTime - 0.2f);
    notifyHeliGrabStart.Invoke(*korvan);
    if (korvan->isPlayer() && !korvan->bGhost)
        SessionTally::Add("boosters");
}

// Takes the path point nearest the meaning of CoursePathPositionAt, then adds the lead, side and
// height offsets. With forward (0, 0, 1) the cross product is (-1, 0, 0), so an xOffset of 3 moves
// the target to x - 3, and the lead adds 20 to z.
glm::vec3 DistanceBooster::FlightTarget(const glm::vec3& p) const
{
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const glm::vec3 f = CourseForwardAt(p);
    return CoursePathPositionAt(p) + AIM_AHEAD * f + xOffset * glm::cross(f, up) + altitude * up;
}

void DistanceBooster::Update()
{
    if (!attachedKorvan)
        return;
    // The attach point keeps its heading but loses its pitch and roll, so the carrier's tilt does
    // not reach the rider. A forward that is almost vertical has no usable heading and is left
    // alone, since normalizing it would divide by nearly zero.
    if (engine::Transform* ap = attachPoint.Get()) {
        const glm::vec3 fwd = ap->rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
        const glm::vec3 flat(fwd.x, 0.0f, fwd.z);
        if (glm::length(flat) > 1e-6f)
            ap->SetRotation(engine::Quaternion::LookRotation(glm::normalize(flat), glm::vec3(0.0f, 1.0f, 0.0f)));
    }
    if (attachTimeRemaining > 0.0f) {
        // Unscaled time keeps the grab at attachTime real seconds although the time scale has been
        // lowered.
        attachTimeRemaining -= engine::Time::UnscaledDeltaTime();
        if (engine::Camera* cam = actionCamera.Get()) {
            // k climbs from 0 to 1: with attachTime 2 and 0.5 left it is 0.75, which on the linear
            // curve turns a 60 to 40 zoom into 45. The last frame can pass 1 slightly, because the
            // countdown may already be below zero.
            const float k = attachTime > 0.0f ? 1.0f - attachTimeRemaining / attachTime : 1.0f;
            cam->fieldOfView = actionCameraFovStart + (actionCameraFovEnd - actionCameraFovStart) * actionZoomCurve.Evaluate(k);
            if (engine::Transform* target = cameraTarget.Invoke())
                cam->transform()->LookAt(target->position());
        }
        // At or below zero: a grab whose time runs out exactly on zero
        // would otherwise never start its flight.
        if (attachTimeRemaining <= 0.0f) {
            travelTimeRemaining = travelTime;
            attachTimeRemaining = 0.0f;
            EnableActionCamera(false);
        }
        return;
    }
    if (travelTimeRemaining > 0.0f) {
        const float dt = engine::Time::DeltaTime();
        const glm::vec3 p = transform()->position();
        const glm::vec3 target = FlightTarget(p);
        const glm::vec3 to = target - p;
        if (glm::length(to) > 1e-6f) {
            const glm::quat look = engine::Quaternion::LookRotation(glm::normalize(to), glm::vec3(0.0f, 1.0f, 0.0f));
            // dt serves as the blend fraction, so a frame of 0.02 s closes 2% of the remaining
            // angle and the turn eases out.
            transform()->SetRotation(engine::Quaternion::Slerp(transform()->rotation(), look, dt));
        }
        // SmoothDamp carries its speed from frame to frame in the velocity member, which therefore
        // must not be replaced by a local.
        transform()->SetPosition(engine::Vector::SmoothDamp(p, target, velocity, FLIGHT_SMOOTHING,
                                                             std::numeric_limits<float>::infinity(), dt));
        travelTimeRemaining -= dt;
        if (travelTimeRemaining <= 0.0f) {
            Korvan* korvan = attachedKorvan;
            const ICourseSection* section = korvan->currentSection();
            const glm::vec3 f = CourseForwardAt(p);
            if (SkateController* movement = korvan->movement()) {
                const MovementOverrideConfigData* o = section ? section->configOverride() : nullptr;
                // The section's override wins over the board's own setting; with neither, the
                // rider is released at zero speed.
                const float top = o ? o->maxOverSpeed
                                    : (movement->config ? movement->config->boardSettings.maxOverSpeed : 0.0f);
                movement->velocity = f * top;
            }
            EjectKorvan();
        }
    }
}

// Does nothing without a rider, so OnDisable can call it after a normal drop as well as in the
// middle of a grab or flight.
void DistanceBooster::EjectKorvan()
{
    Korvan* korvan = attachedKorvan;
    if (!korvan)
        return;
    korvan->Detatch();
    // The trick input is cleared only while the performed trick is still the heligrab, which
    // leaves a different trick untouched.
    if (SkateController* movement = korvan->movement())
        if (ITrickController* tricks = movement->tricks)
            if (const auto* performed = tricks->performedTrick(); performed && performed->id == KorvanTrick::Heligrab)
                tricks->ClearTrickInput();
    notifyHeliGrabEnd.Invoke(*korvan);
    attachedKorvan = nullptr;
}

void DistanceBooster::OnDisable()
{
    hasRun = false;
    transform()->SetLocalPosition(startPosition);
    transform()->SetLocalRotation(startRotation);
    if (engine::Camera* cam = actionCamera.Get())
        cam->SetEnabled(false);
    // This test has to come before the countdowns are zeroed below, or an interrupted grab could
    // not be told from an idle carrier.
    if (attachTimeRemaining > 0.0f)
        EnableActionCamera(false); // a grab cut short gives the game camera back
    attachTimeRemaining = travelTimeRemaining = 0.0f;
    EjectKorvan();
}

} // namespace korvan
