/*
 * Builds the riding camera's rig, eases it after the rider and plays the opening shots over the
 * result. Create makes the rig, Init binds it to the rider's camera target and landing event, and
 * until that is done UpdateCamera returns without moving anything. A follow step writes the view
 * directly and also leaves it in targetFOV and targetCameraRotation, because IntroBlendIn, run
 * later in LateUpdate, overwrites the camera and needs those values to blend toward. The flags
 * shotAComplete and introBlendComplete survive hiding, so Activate can tell a fresh opening from
 * an interrupted or finished one.
 */
#include "rider/GameCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/Global.h"
#include "engine/audio/AudioListener.h"
#include "engine/base/Log.h"
#include "engine/base/Mathf.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Time.h"
#include "engine/base/Vector.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "rider/Korvan.h"
#include "rider/SkateController.h"

namespace korvan {

using engine::Mathf;
using engine::Vector;

GameCamera* GameCamera::Instance = nullptr;
engine::Event<> GameCamera::onShotBStart;

namespace {

// The comma expression runs the registration during static initialisation and yields true; the
// constant exists only to give that call a place to run.
const bool registeredByName = (engine::ComponentRegistry::Register<GameCamera>("GameCamera"), true);

constexpr float NO_SPEED_LIMIT = std::numeric_limits<float>::infinity();
// How much of each frame's delta the self-driven update's smoothed delta takes.
constexpr float DELTA_SMOOTHING = 0.2f;

// Distance of a viewport coordinate from the view's centre: 0 at the centre,
// 1 at the edge (more outside it).
float FromCentre(float v)
{
    // 0.5 gives 0, 0.75 gives 0.5, and 0 or 1 gives 1. A projection that is not finite counts as
    // the edge, which keeps NaN out of the smoothing times and so out of the rig's position.
    const float d = std::fabs(0.5f - v) / 0.5f;
    return std::isfinite(d) ? d : 1.0f;
}

} // namespace

// Both failures, a template that does not load and one without the component, fall through to the
// bare rig below, so the caller gets a camera either way.
GameCamera* GameCamera::Create()
{
    std::string error;
    if (const engine::GameObject* original = engine::Templates::Load(Global::ResourceRoot() + "/" + TEMPLATE, &error)) {
        engine::GameObject* copy = engine::Instantiate(original);
        copy->SetName("GameCamera");
        if (GameCamera* camera = copy->GetComponent<GameCamera>())
            return camera;
        engine::Log::Error("game camera: the template has no GameCamera");
        engine::Object::Destroy(copy);
    } else {
        engine::Log::Error("game camera: " + error);
    }
    engine::GameObject* root = engine::GameObject::Create("GameCamera");
    // The root stays inactive while it is put together, because Awake looks up the nodes and the
    // camera by path and needs them in place.
    root->SetActive(false);
    engine::Transform* parent = root->transform();
    // Each new node becomes the parent of the next, which turns the flat list into the chain
    // Float/Offset/Camera/Pivot that Awake searches for.
    for (const char* name : {"Float", "Offset", "Camera", "Pivot"}) {
        engine::GameObject* child = engine::GameObject::Create(name);
        child->transform()->SetParent(parent, false);
        parent = child->transform();
    }
    // Facing back along the travel, as the packaged rig does.
    root->transform()->Find("Float")->SetLocalRotation(engine::Quaternion::Euler(0.0f, 180.0f, 0.0f));
    engine::GameObject* cameraObject = root->transform()->Find("Float/Offset/Camera")->gameObject();
    cameraObject->SetTag("MainCamera");
    cameraObject->AddComponent<engine::Camera>()->farClipPlane = 400.0f;
    cameraObject->AddComponent<engine::AudioListener>();
    GameCamera* camera = root->AddComponent<GameCamera>();
    root->SetActive(true);
    return camera;
}

void GameCamera::Awake()
{
    Instance = this;
    xForm = transform();
    offsetXForm = xForm->Find("Float/Offset");
    gameCameraXform = xForm->Find("Float/Offset/Camera");
    streakPivot = xForm->Find("Float/Offset/Camera/Pivot");
    // The camera node carries the camera and the ears of the scene.
    if (gameCameraXform)
        gameCamera = gameCameraXform->gameObject()->GetComponent<engine::Camera>();
    // An incomplete rig is only reported; the methods that use these nodes check the pointers
    // themselves.
    if (!offsetXForm || !gameCameraXform || !streakPivot || !gameCamera)
        engine::Log::Error("game camera: the rig \"Float/Offset/Camera/Pivot\" with its camera is incomplete");
    lastPosition = xForm->position();
    // The run shows it when play begins.
    gameObject()->SetActive(false);
}

void GameCamera::OnEnable()
{
    // Movement made while the rig was hidden must not count as motion when the streak pivot is
    // next turned.
    lastPosition = xForm->position();
}

void GameCamera::OnDisable()
{
    // The running clearing task stops with the component.
    cameraTargetOffset = glm::vec3(0.0f);
}

void GameCamera::OnDestroy()
{
    Unsubscribe();
    // Another camera may have taken over Instance since, and its entry must survive this one's
    // destruction.
    if (Instance == this)
        Instance = nullptr;
}

void GameCamera::Unsubscribe()
{
    // A token of 0 means there is no subscription. Clearing both members afterwards makes a second
    // call harmless, which matters because Init and OnDestroy both come through here.
    if (SkateController* movement = movement_.Get(); movement && groundedToken_)
        movement->onGrounded.Unsubscribe(groundedToken_);
    groundedToken_ = 0;
    movement_.Reset();
}

void GameCamera::Init()
{
    Korvan* korvan = Korvan::Instance;
    if (!korvan) {
        engine::Log::Warning("game camera: no rider to follow");
        return;
    }
    cameraTarget = korvan->cameraTarget;
    if (engine::Transform* target = cameraTarget.Get()) {
        // The target and the offset node first take the places the follow
        // step gives them, so the rig does not drift onto the target during
        // the opening.
        const float a = fovCurve.Evaluate(speedFactor);
        // With the defaults and speedFactor 0, a is 0: the target goes to (2, 0.5, 0) and the
        // offset node to (0.5, 1.5, 6).
        target->SetLocalPosition(
            glm::vec3(targetXOffset, Mathf::Lerp(minTargetYOffset, maxTargetYOffset, a), 0.0f) + cameraTargetOffset);
        if (offsetXForm)
            offsetXForm->SetLocalPosition(
                {xOffset, Mathf::Lerp(minYOffset, maxYOffset, a), Mathf::Lerp(maxZDistance, minZDistance, a)});
        // The world pose is read after the local move above, so the first follow step finds the
        // rig already at its goal.
        xForm->SetPositionAndRotation(target->position(), target->rotation());
    } else
        engine::Log::Warning("game camera: the rider has no camera target");
    // The old token belongs to the old controller, so it has to be released before movement_
    // changes; a repeated Init would otherwise hear landings twice. The new handler captures this,
    // which is why OnDestroy must unsubscribe too.
    Unsubscribe();
    movement_ = korvan->movement();
    if (SkateController* movement = movement_.Get())
        groundedToken_ = movement->onGrounded.Subscribe(
            [this](bool isGrounded, glm::vec3 force) { Movement_onGrounded(isGrounded, force); });
}

void GameCamera::TakePose(const engine::Transform* shot)
{
    // A shot that is not set, as on the bare rig, leaves the camera where the follow step put it
    // while the opening's timing runs on.
    if (shot && gameCameraXform)
        gameCameraXform->SetPositionAndRotation(shot->position(), shot->rotation());
}

void GameCamera::SetFieldOfView(float degrees)
{
    if (gameCamera)
        gameCamera->fieldOfView = degrees;
}

void GameCamera::Activate(bool introSkipped)
{
    gameObject()->SetActive(true);
    if (introBlendComplete)
        return;
    SkateController* movement = movement_.Get();
    if (shotAComplete) {
        // The opening was cut short after shot B began (a crash during the
        // blend): it is not played again, and shot B is not raised twice.
        introBlendComplete = true;
        // IntroBlendIn will not run again once the blend counts as complete, so the rider's face
        // has to be uncovered here.
        if (movement)
            movement->coverFace = false;
        return;
    }
    introSkipped_ = introSkipped;
    if (movement)
        movement->coverFace = true;
    // This restarts the clock for unblockFaceTime only. currentIntroShotATime is kept, so a shot A
    // interrupted by hiding goes on from the time it had reached.
    introStartTime = engine::Time::GameTime();
    if (!introSkipped) {
        TakePose(introShotAXForm.Get());
        SetFieldOfView(shotAFOV);
        return;
    }
    TakePose(introShotBXForm.Get());
    SetFieldOfView(shotBFOV);
    // Set before the event, so a handler that calls Activate again cannot raise it a second time.
    shotAComplete = true;
    onShotBStart.Invoke();
}

void GameCamera::Deactivate()
{
    // Hiding also zeroes cameraTargetOffset through OnDisable, while the opening's flags and
    // timers keep their values for the next Activate.
    gameObject()->SetActive(false);
}

void GameCamera::Reset(const glm::vec3& position, const glm::quat& rotation)
{
    gameObject()->SetActive(true);
    xForm->SetPositionAndRotation(position, rotation);
    if (gameCameraXform && offsetXForm) {
        // After the return to the offset node the local pose is cleared, which drops whatever pose
        // the node was given elsewhere. The progress of the opening is not touched.
        gameCameraXform->SetParent(offsetXForm, false);
        gameCameraXform->SetLocalPosition(glm::vec3(0.0f));
        gameCameraXform->SetLocalRotation(engine::Quaternion::Identity());
    }
}

void GameCamera::ClearCameraTargetOffset(float duration, const engine::AnimationCurve& curve)
{
    // A later clearing takes over from one still running.
    clearing_.Stop();
    clearing_ = StartTask(DoClearCameraTargetOffset(duration, curve));
}

// The curve is taken by value so that the coroutine owns a copy; a reference could dangle once the
// task has been suspended.
engine::Task GameCamera::DoClearCameraTargetOffset(float duration, engine::AnimationCurve curve)
{
    // Returning here also keeps a zero duration out of the division below.
    if (duration <= 0.0f) {
        cameraTargetOffset = glm::vec3(0.0f);
        co_return;
    }
    const glm::vec3 start = cameraTargetOffset;
    const float total = duration;
    float remaining = duration;
    while (remaining > 0.0f) {
        // Unscaled time keeps the easing at real speed in slow motion, and the clamp stops the
        // curve from being read past 1.
        remaining = std::max(0.0f, remaining - engine::Time::UnscaledDeltaTime());
        // Each pass starts again from the captured offset: with 0.5 of 2 seconds remaining, the
        // curve is read at 0.75. An offset set while this runs is therefore overwritten on the
        // next pass.
        cameraTargetOffset = Vector::Lerp(start, glm::vec3(0.0f), curve.Evaluate(1.0f - remaining / total));
        co_await engine::NextFrame();
    }
    // Ends on exactly zero even if the curve does not finish at 1.
    cameraTargetOffset = glm::vec3(0.0f);
}

void GameCamera::Movement_onGrounded(bool isGrounded, const glm::vec3& force)
{
    if (!isGrounded)
        return;
    groundImpactForce = std::fabs(force.y);
    // The comparison is strict, so a force equal to the minimum starts nothing. A new hard landing
    // restarts a dip that is still running at its full duration.
    if (minGroundImpactForce < groundImpactForce)
        groundImpactTimeRemaining = groundImpactDuration;
}

void GameCamera::LateUpdate()
{
    const float delta = engine::Time::DeltaTime();
    // The negative start value marks "no sample yet", so the first frame is taken whole. After
    // that 0.016 followed by a frame of 0.036 gives 0.020. The filter also runs under
    // manualUpdate, so it is current when the camera drives itself again.
    smoothDelta_ = smoothDelta_ < 0.0f ? delta : smoothDelta_ + (delta - smoothDelta_) * DELTA_SMOOTHING;
    // The follow step first, so that the opening's pose and field of view
    // win over it until the blend has ended (as when the board controller
    // drives the follow step from its substeps earlier in the frame). A
    // frame that stands still (time scale 0) moves nothing.
    if (!manualUpdate)
        UpdateCamera(delta > 0.0f ? smoothDelta_ : 0.0f);
    if (!introBlendComplete)
        IntroBlendIn();
}

void GameCamera::UpdateCamera(float deltaTime)
{
    engine::Transform* target = cameraTarget.Get();
    SkateController* movement = movement_.Get();
    if (!target || Korvan::playingReplay.InvokeOr(false))
        return;
    // Every early return comes before the first write, so a step is carried out against a full set
    // of nodes or leaves the state alone.
    if (!movement || !gameCamera || !offsetXForm || !gameCameraXform)
        return;
    const float dt = deltaTime;

    // Speed blend.
    speedFactor = Mathf::MoveTowards(speedFactor, movement->GetSpeedFactor(), speedShiftSpeed * dt);
    // This one value drives the field of view, the offset node, the target's height and the
    // distance smoothing. With the defaults, 0.5 gives a view of 70 degrees and a distance of 5.
    const float a = fovCurve.Evaluate(speedFactor);
    targetFOV = Mathf::Lerp(minFov, maxFov, a);
    gameCamera->fieldOfView = targetFOV;

    // Pan smoothing by the rider's state.
    const bool grounded = movement->isGrounded();
    // The jump values are the fallback: they serve while airborne unless fallDirection is
    // negative.
    const glm::vec2* panMin = &jumpPanSmoothingMin;
    const glm::vec2* panMax = &jumpPanSmoothingMax;
    if (grounded) {
        panMin = &groundPanSmoothingMin;
        panMax = &groundPanSmoothingMax;
    } else if (movement->fallDirection() < 0.0f) {
        panMin = &fallPanSmoothingMin;
        panMax = &fallPanSmoothingMax;
    }

    // Where the target stands in the view: the farther off centre, the
    // nearer the Max smoothing.
    const glm::vec3 viewport = gameCamera->WorldToViewportPoint(target->position());
    const float dx = FromCentre(viewport.x);
    const float dy = FromCentre(viewport.y);

    // The distance runs from max to min, so speed draws the camera closer. On the bare rig,
    // Float's half turn is what puts a positive z behind the root.
    offsetXForm->SetLocalPosition(
        {xOffset, Mathf::Lerp(minYOffset, maxYOffset, a), Mathf::Lerp(maxZDistance, minZDistance, a)});
    // Has to come before goal is read, since it shifts the point the rig follows.
    target->SetLocalPosition(glm::vec3(targetXOffset, Mathf::Lerp(minTargetYOffset, maxTargetYOffset, a), 0.0f) +
                             cameraTargetOffset);

    const float sx = Mathf::Lerp(panMin->x, panMax->x, dx);
    const float sy = Mathf::Lerp(panMin->y, panMax->y, dy);
    // World z takes its smoothing from the speed blend rather than from the target's place in the
    // view: with the defaults, 0 at a = 0 and 1 at a = 1.
    const float sz = Mathf::Lerp(minDistanceSmooth, maxDistanceSmooth, a);
    const glm::vec3 goal = target->position();
    const glm::vec3 from = xForm->position();
    const glm::vec3 smoothed{Mathf::SmoothDamp(from.x, goal.x, panVelocityX, sx, NO_SPEED_LIMIT, dt),
                             Mathf::SmoothDamp(from.y, goal.y, panVelocityY, sy, NO_SPEED_LIMIT, dt),
                             Mathf::SmoothDamp(from.z, goal.z, distanceVelocity, sz, NO_SPEED_LIMIT, dt)};
    engine::Transform* overide = xFormOveride.Get();
    xForm->SetPosition(overide ? overide->position() : smoothed);

    // The rig turns toward the horizontal travel (kept while there is none).
    const float rate = grounded ? lookAtGroundedRate : lookAtAirRate;
    // Flattening comes after normalising, so travel can be shorter than 1: a velocity of (0, -4,
    // 3) leaves a length of 0.6, and a straight drop leaves nothing to turn toward.
    glm::vec3 travel = Vector::Normalize(movement->velocity);
    travel.y = 0.0f;
    if (Vector::Magnitude(travel) > 1e-5f) {
        const glm::vec3 heading = Vector::Slerp(xForm->forward(), travel, rate * dt);
        if (Vector::Magnitude(heading) > 1e-5f)
            xForm->SetForward(heading);
    }
    // Eased rather than switched, so that taking off or landing does not make the view jump when
    // the two rates differ.
    currentLookAtRate = Mathf::Lerp(currentLookAtRate, rate, lookAtStateChangeRate * dt);

    // The camera looks from the travel toward the target.
    const glm::vec3 toTarget = Vector::Normalize(target->position() - gameCameraXform->position());
    // The rate serves as a plain weight here: 0 looks along the rig's heading, 1 straight at the
    // target.
    const glm::vec3 look = Vector::Slerp(xForm->forward(), toTarget, currentLookAtRate);
    if (Vector::Magnitude(look) > 1e-5f)
        gameCameraXform->SetForward(look);

    // Lean with the steering while rolling on the ground.
    float wanted = 0.0f;
    if (grounded && !movement->isGrinding()) {
        const float leanFactor = movement->leanFactor();
        // With a leanTilt of 3, a leanFactor of -0.5 wants +1.5 degrees and 0.5 wants -1.5. In the
        // air or on a grind the wanted lean stays 0, so the view levels out.
        wanted = Mathf::Lerp(0.0f, leanTilt, std::fabs(leanFactor)) * Mathf::Sign(-leanFactor);
    }
    // leanSmooth is the share taken per call and is not scaled by dt; at 1 the wanted lean is
    // reached at once.
    lean = Mathf::Lerp(lean, wanted, leanSmooth);
    gameCameraXform->Rotate(gameCameraXform->forward(), lean, engine::Transform::Space::Self);
    // Saved apart from the node because the opening and the override both replace the node's own
    // rotation afterwards.
    targetCameraRotation = gameCameraXform->rotation();

    // The landing dip (counted in frame time on every call).
    if (groundImpactTimeRemaining > 0.0f && introBlendComplete) {
        groundImpactTimeRemaining = std::max(0.0f, groundImpactTimeRemaining - engine::Time::DeltaTime());
        // A force of 8 against a maximum of 10 gives 0.8; without a maximum the dip has its full
        // depth.
        const float depth =
            maxGroundImpactForce > 0.0f ? Mathf::Clamp01(groundImpactForce / maxGroundImpactForce) : 1.0f;
        const float progress =
            groundImpactDuration > 0.0f ? 1.0f - groundImpactTimeRemaining / groundImpactDuration : 1.0f;
        // With a distance of 0.3, a depth of 0.8 and progress 0.6, the default falling curve gives
        // 0.4 and the camera sits 0.096 below the offset node. It is back at the node when
        // progress reaches 1.
        gameCameraXform->SetLocalPosition(glm::vec3(0.0f, -1.0f, 0.0f) * maxGroundImpactDistance * depth *
                                          groundImpactCurve.Evaluate(progress));
    }

    // Runs once the camera's rotation is final for the follow view, since the streaks are laid out
    // from its forward and up.
    OrientStreakPivot();
    if (overide)
        gameCameraXform->SetRotation(overide->rotation());
}

void GameCamera::OrientStreakPivot()
{
    const glm::vec3 position = xForm->position();
    if (streakPivot && gameCameraXform) {
        // Standing still, the streaks run along the view.
        const glm::vec3 motion = Vector::Normalize(position - lastPosition);
        const glm::vec3 along = gameCameraXform->forward();
        const glm::vec3 f = Vector::Magnitude(motion) > 0.0f ? Vector::Slerp(along, motion, 0.3f) : along;
        if (Vector::Magnitude(f) > 1e-5f)
            streakPivot->SetRotation(engine::Quaternion::LookRotation(f, gameCameraXform->up()));
    }
    // Updated even when there is no pivot, so the next call measures only the motion since this
    // one.
    lastPosition = position;
}

void GameCamera::IntroBlendIn()
{
    const float delta = engine::Time::DeltaTime();
    SkateController* movement = movement_.Get();
    if (movement && (introSkipped_ || engine::Time::GameTime() - introStartTime >= unblockFaceTime))
        movement->coverFace = false;

    if (!shotAComplete) {
        currentIntroShotATime = std::clamp(currentIntroShotATime + delta, 0.0f, introShotA_HoldDuration);
        // Leaving here at the end of the hold also means a hold time of 0 never reaches the
        // division below.
        if (currentIntroShotATime >= introShotA_HoldDuration) {
            shotAComplete = true;
            // Raised before the pose and field of view are set, so shot B wins over anything a
            // handler does to the camera.
            onShotBStart.Invoke();
            SetFieldOfView(shotBFOV);
            TakePose(introShotBXForm.Get());
            return;
        }
        // Posed again each frame because the follow step has just turned the camera node. Halfway
        // through the hold, the default curve gives a field of view of 30 degrees between 35 and
        // 25.
        TakePose(introShotAXForm.Get());
        SetFieldOfView(
            Mathf::Lerp(shotAFOV, shotAFOVEnd, introBlendCurve.Evaluate(currentIntroShotATime / introShotA_HoldDuration)));
        return;
    }

    currentBlendTime = std::clamp(currentBlendTime + delta, 0.0f, introShotB_BlendDuration);
    if (currentBlendTime >= introShotB_BlendDuration) {
        introBlendComplete = true;
        if (gameCameraXform) {
            // Local zero is the offset node's own position, the point the blend was heading for,
            // so the hand-over to the follow view does not jump.
            gameCameraXform->SetLocalPosition(glm::vec3(0.0f));
            gameCameraXform->SetRotation(targetCameraRotation);
        }
        SetFieldOfView(targetFOV);
        return;
    }
    const float k = introBlendCurve.Evaluate(currentBlendTime / introShotB_BlendDuration);
    const engine::Transform* shotB = introShotBXForm.Get();
    if (shotB && gameCameraXform && offsetXForm) {
        // Both end points are read afresh each frame, so the blend closes in on a follow view that
        // is itself still moving.
        gameCameraXform->SetPosition(Vector::Lerp(shotB->position(), offsetXForm->position(), k));
        gameCameraXform->SetRotation(engine::Quaternion::Slerp(shotB->rotation(), targetCameraRotation, k));
    }
    SetFieldOfView(Mathf::Lerp(shotBFOV, targetFOV, k));
    // The dip does not count down during the opening, so a landing from this time would otherwise
    // play late, once the blend has ended.
    groundImpactTimeRemaining = 0.0f;
}

} // namespace korvan
