#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/animation/AnimationCurve.h"
#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Task.h"
#include "rider/IFollowCamera.h"

namespace engine {
class Camera;
class Transform;
} // namespace engine

namespace korvan {

class SkateController;

// The camera of a run while the player rides. It sits on a rig found below
// its own node:
//
//   (this node)                 xForm            eases after the camera target, turns with the travel
//     Float/Offset              offsetXForm      height and distance from the speed blend
//     Float/Offset/Camera       gameCameraXform  the camera and the ears: looks at the target, leans, dips
//     Float/Offset/Camera/Pivot streakPivot      turned toward the rig's motion (the speed streaks)
//
// The view widens, drops and closes in with speed (through `fovCurve`),
// leans with the steering and dips on hard landings. A run opens on two
// shots posed on the template: shot A, a held close-up, then shot B, a
// wide shot that blends into the follow view; `onShotBStart` is raised as
// shot B begins (play is allowed from there). The action camera borrows
// the camera node in the crash and in replays; `Reset` takes it back.
//
// The player's board controller drives `UpdateCamera` from its substeps
// while its movement is on (`manualUpdate`); otherwise the camera updates
// itself after every frame. It is created hidden (the run shows it).
class GameCamera : public engine::Component, public IFollowCamera {
public:
    static GameCamera* Instance;
    // The packaged rig (under the resource root).
    static constexpr const char* TEMPLATE = "Rider/GameCamera";
    // Shot B of the opening has begun (once per opening).
    static engine::Event<> onShotBStart;

    bool manualUpdate = false;
    engine::Ref<engine::Transform> cameraTarget;
    // The rig root: this node.
    engine::Transform* xForm = nullptr;
    // When set, the rig stands at this node and the camera takes its rotation.
    engine::Ref<engine::Transform> xFormOveride;
    engine::Transform* gameCameraXform = nullptr;
    engine::Transform* offsetXForm = nullptr;
    engine::Ref<engine::Transform> introShotAXForm;
    engine::Ref<engine::Transform> introShotBXForm;
    float introShotA_HoldDuration = 1.5f;
    float introShotB_BlendDuration = 3.0f;
    float unblockFaceTime = 3.0f;
    engine::AnimationCurve introBlendCurve = engine::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    float shotAFOV = 35.0f;
    float shotAFOVEnd = 25.0f;
    float shotBFOV = 65.0f;
    bool introBlendComplete = false;
    float speedFactor = 0.0f;
    float speedShiftSpeed = 1.0f;
    float xOffset = 0.5f;
    float minYOffset = 1.5f;
    float maxYOffset = 1.0f;
    float targetXOffset = 2.0f;
    float minTargetYOffset = 0.5f;
    float maxTargetYOffset = 0.5f;
    glm::vec3 cameraTargetOffset{0.0f};
    float minZDistance = 4.0f;
    float maxZDistance = 6.0f;
    float minDistanceSmooth = 0.0f;
    float maxDistanceSmooth = 1.0f;
    engine::Camera* gameCamera = nullptr;
    engine::Transform* streakPivot = nullptr;
    float lookAtGroundedRate = 1.0f;
    float lookAtAirRate = 1.0f;
    float lookAtStateChangeRate = 3.0f;
    glm::vec2 groundPanSmoothingMin{1.0f, 1.0f};
    glm::vec2 groundPanSmoothingMax{1.0f, 1.0f};
    glm::vec2 jumpPanSmoothingMin{1.0f, 1.0f};
    glm::vec2 jumpPanSmoothingMax{1.0f, 1.0f};
    glm::vec2 fallPanSmoothingMin{1.0f, 1.0f};
    glm::vec2 fallPanSmoothingMax{1.0f, 1.0f};
    float panVelocityX = 0.0f;
    float panVelocityY = 0.0f;
    float distanceVelocity = 0.0f;
    engine::AnimationCurve fovCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    float minFov = 60.0f;
    float maxFov = 80.0f;
    float leanTilt = 3.0f;
    float leanSmooth = 1.0f;
    engine::AnimationCurve groundImpactCurve = engine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    // The landing dip is off until the template sets these.
    float minGroundImpactForce = 0.0f;
    float maxGroundImpactForce = 0.0f;
    float maxGroundImpactDistance = 0.0f;
    float groundImpactDuration = 0.0f;
    float groundImpactTimeRemaining = 0.0f;
    float groundImpactForce = 0.0f;
    float lean = 0.0f;
    glm::vec3 lastPosition{0.0f};
    float currentLookAtRate = 0.0f;
    float currentIntroShotATime = 0.0f;
    float currentBlendTime = 0.0f;
    float introStartTime = 0.0f;
    bool shotAComplete = false;
    glm::quat targetCameraRotation{1.0f, 0.0f, 0.0f, 0.0f};
    float targetFOV = 0.0f;

    static void RegisterFields(engine::ComponentFields<GameCamera>& f)
    {
        f.Field("introShotAXForm", &GameCamera::introShotAXForm);
        f.Field("introShotBXForm", &GameCamera::introShotBXForm);
        f.Field("introShotA_HoldDuration", &GameCamera::introShotA_HoldDuration);
        f.Field("introShotB_BlendDuration", &GameCamera::introShotB_BlendDuration);
        f.Field("unblockFaceTime", &GameCamera::unblockFaceTime);
        f.Field("introBlendCurve", &GameCamera::introBlendCurve);
        f.Field("shotAFOV", &GameCamera::shotAFOV);
        f.Field("shotAFOVEnd", &GameCamera::shotAFOVEnd);
        f.Field("shotBFOV", &GameCamera::shotBFOV);
        f.Field("speedShiftSpeed", &GameCamera::speedShiftSpeed);
        f.Field("xOffset", &GameCamera::xOffset);
        f.Field("minYOffset", &GameCamera::minYOffset);
        f.Field("maxYOffset", &GameCamera::maxYOffset);
        f.Field("targetXOffset", &GameCamera::targetXOffset);
        f.Field("minTargetYOffset", &GameCamera::minTargetYOffset);
        f.Field("maxTargetYOffset", &GameCamera::maxTargetYOffset);
        f.Field("minZDistance", &GameCamera::minZDistance);
        f.Field("maxZDistance", &GameCamera::maxZDistance);
        f.Field("minDistanceSmooth", &GameCamera::minDistanceSmooth);
        f.Field("maxDistanceSmooth", &GameCamera::maxDistanceSmooth);
        f.Field("lookAtGroundedRate", &GameCamera::lookAtGroundedRate);
        f.Field("lookAtAirRate", &GameCamera::lookAtAirRate);
        f.Field("lookAtStateChangeRate", &GameCamera::lookAtStateChangeRate);
        f.Field("groundPanSmoothingMin", &GameCamera::groundPanSmoothingMin);
        f.Field("groundPanSmoothingMax", &GameCamera::groundPanSmoothingMax);
        f.Field("jumpPanSmoothingMin", &GameCamera::jumpPanSmoothingMin);
        f.Field("jumpPanSmoothingMax", &GameCamera::jumpPanSmoothingMax);
        f.Field("fallPanSmoothingMin", &GameCamera::fallPanSmoothingMin);
        f.Field("fallPanSmoothingMax", &GameCamera::fallPanSmoothingMax);
        f.Field("fovCurve", &GameCamera::fovCurve);
        f.Field("minFov", &GameCamera::minFov);
        f.Field("maxFov", &GameCamera::maxFov);
        f.Field("leanTilt", &GameCamera::leanTilt);
        f.Field("leanSmooth", &GameCamera::leanSmooth);
        f.Field("groundImpactCurve", &GameCamera::groundImpactCurve);
        f.Field("minGroundImpactForce", &GameCamera::minGroundImpactForce);
        f.Field("maxGroundImpactForce", &GameCamera::maxGroundImpactForce);
        f.Field("maxGroundImpactDistance", &GameCamera::maxGroundImpactDistance);
        f.Field("groundImpactDuration", &GameCamera::groundImpactDuration);
    }

    // A copy of the packaged rig in the scene (hidden). Should the template
    // be missing or bad, the error is logged and a bare rig with the
    // construction defaults stands in (no opening shots).
    static GameCamera* Create();

    // Run set-up, once the rider stands at its start: follows the player
    // rider's camera target from where it stands and hears its landings.
    void Init();
    // Shows the rig and, the first time, starts the opening: shot A, or
    // shot B at once (raising `onShotBStart`) after a skipped intro.
    void Activate(bool introSkipped);
    // Hides the rig (the crash and replays).
    void Deactivate();
    // Shows the rig at a pose with the camera node back under the offset node.
    void Reset(const glm::vec3& position, const glm::quat& rotation);
    void SetCameraTargetOffset(const glm::vec3& offset) { cameraTargetOffset = offset; }
    // Eases `cameraTargetOffset` back to zero over `duration` real seconds
    // along `curve` (at once for 0 or less); stops when the rig is hidden.
    void ClearCameraTargetOffset(float duration, const engine::AnimationCurve& curve);
    // A landing harder than `minGroundImpactForce` (vertical) starts the dip.
    void Movement_onGrounded(bool isGrounded, const glm::vec3& force);
    // Turns the streak pivot toward the rig's motion since the last call.
    void OrientStreakPivot();
    // The low-pass filtered game-time frame delta of the self-driven update.
    float smoothDeltaTime() const { return smoothDelta_; }

    // IFollowCamera: one follow step of `deltaTime` game seconds.
    void SetManualUpdate(bool manual) override { manualUpdate = manual; }
    void UpdateCamera(float deltaTime) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    void IntroBlendIn();
    void TakePose(const engine::Transform* shot);
    void SetFieldOfView(float degrees);
    void Unsubscribe();
    engine::Task DoClearCameraTargetOffset(float duration, engine::AnimationCurve curve);

    engine::Ref<SkateController> movement_;
    engine::TaskHandle clearing_;
    engine::EventToken groundedToken_ = 0;
    float smoothDelta_ = -1.0f;
    bool introSkipped_ = false;
};

} // namespace korvan
