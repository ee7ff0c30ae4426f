#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"

namespace engine {
class Camera;
class Transform;
} // namespace engine

namespace korvan {

class ActionCameraZone;
class CameraNoise;
class DynamicFOV;
class Lookat;
class ShadowScaler;
class SkateController;

// The cinematic camera of the crash and of replays: it borrows the game
// camera's camera node (GameCamera::Instance) and films the rider from shots placed ahead of it along the course.
// A shot lasts between a minimum and a maximum length, is cut early when
// the rider leaves the tracking range or something blocks the view, drifts
// after the rider, turns smoothly toward it and frames a fixed height.
class ActionCamera : public engine::Component {
public:
    static ActionCamera* Instance;

    engine::Transform* cameraTarget = nullptr;
    // What the rider crashed into: the aim slides from it to the rider.
    engine::Transform* crashObject = nullptr;
    SkateController* movement = nullptr;

    float xOffsetRange = 3.0f;
    float minGroundHeight = 1.2f;
    float minTrackingDistance = 2.0f;
    float maxTrackingDistance = 30.0f;
    float shotZOffsetMin = 2.0f;
    float shotZOffsetMax = 14.0f;
    float minShotLength = 1.0f;
    float maxShotLength = 4.0f;
    float followSpeed = 1.0f;
    float crashedFollowSpeed = 0.5f;
    float followLookAtTime = 0.2f;
    float crashedLookAtTime = 0.35f;
    int obstructionMask = 0;
    glm::vec3 followOffset{0.0f, 2.0f, -4.0f};
    glm::vec3 lookTargetOffset{0.0f, 0.0f, 0.0f};
    float maxRayLength = 250.0f;
    float trackDuration = 5.0f;
    float fovHeight = 2.0f;
    float minFov = 35.0f;
    float maxFov = 65.0f;
    float curveLerpDuration = 1.0f;
    // The hand-held sway of a replay: `handheldWobble` eases the strength
    // in and out; while above 0 the aim sways.
    bool handheldWobble = false;
    float handheldWobbleStrength = 0.0f;
    glm::vec3 handheldWobbleDisplacement{0.0f};
    // The zone that holds the camera, if any.
    ActionCameraZone* currentZone = nullptr;

    // The camera helpers it films with, when its object carries them
    // (looked up as it is activated): the framing of `fovHeight` comes from
    // a DynamicFOV, a cut aims with a Lookat, a ShadowScaler reaches the
    // shadows to the rider while it films, and a CameraNoise on a child
    // node (which then holds the camera node) sways a replay by hand. The
    // DynamicFOV and the Lookat are used here and do not run on their own:
    // they would undo the eased field of view and the smooth turn.
    DynamicFOV* framing() const { return framing_; }
    Lookat* aim() const { return aim_; }
    ShadowScaler* shadows() const { return shadows_; }
    CameraNoise* handheld() const { return handheld_; }

    bool active() const { return active_; }
    float lastTransitionTime() const { return lastTransitionTime_; }

    // The framing angle (degrees) of a height at a forward depth.
    static float FramingAngle(float height, float depth);

    // Run set-up: hidden, aiming at the rider's middle spine.
    void Init(engine::Transform* middleSpine);
    // Takes the game camera's camera node and chooses the first shot: in a
    // played replay the node jumps to this camera, otherwise this camera
    // takes the node's pose first (no visible jump).
    void Activate();
    // Stops filming; the camera node stays here until the game camera's
    // Reset takes it back.
    void Deactivate();
    void ForceCut() { FindNextPosition(); }
    glm::vec3 GetCameraTargetPosition();
    // A zone pins the camera at its point (no cuts or drift while held).
    void SetActionPoint(engine::Transform* zonePoint, ActionCameraZone* zone);
    // Releases the camera when `zone` holds it.
    void ExitActionZone(ActionCameraZone* zone);
    // Eases the hand-held strength toward `handheldWobble` (twice the game
    // time step a frame) and sets the sway for the game time.
    void EvaluateCameraWobble();

    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    void FindNextPosition();
    void FollowTarget(bool immediate);
    void Cut();
    void SmoothLookAt(float dt);
    void FovUpdate();
    bool IsWithinViewingRange() const;
    bool crashed() const;
    void BindHelpers();
    void AimAtTarget();

    DynamicFOV* framing_ = nullptr;
    Lookat* aim_ = nullptr;
    ShadowScaler* shadows_ = nullptr;
    CameraNoise* handheld_ = nullptr;
    engine::Camera* myCamera_ = nullptr;
    engine::Transform* cameraNode_ = nullptr;
    bool active_ = false;
    float lastTransitionTime_ = 0.0f;
    float trackBlendValue_ = 0.0f;
    float fovLerpTime_ = 0.0f;
    glm::vec3 turnVelocity_{0.0f};
    uint32_t rng_ = 0x9e3779b9u;
};

} // namespace korvan
