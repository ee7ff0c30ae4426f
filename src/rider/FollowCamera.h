#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "rider/IFollowCamera.h"

namespace engine {
class Camera;
class Transform;
} // namespace engine

namespace korvan {

class SkateController;

// The game camera that rides behind the player: a rig of nodes
// "Float/Offset/Camera/Pivot" below the object this sits on. The rig root
// follows the target with its own smoothing per axis (tight sideways, loose
// upwards so jumps lift the view gently), turns with the course, leans into
// turns and dips on landing; the field of view widens with speed. While the
// board controller moves, it drives the update from its substeps.
//
// The start of a run is shown in two shots: a wide opening shot beside the
// rider and then the ride-behind shot; `onSecondShot` is raised as the
// second shot begins (the run starts there).
class FollowCamera : public engine::Component, public IFollowCamera {
public:
    static FollowCamera* instance;

    engine::Transform* target = nullptr;
    SkateController* movement = nullptr;

    // Ride-behind placement relative to the target.
    glm::vec3 offset{0.0f, 2.6f, -5.2f};
    glm::vec3 lookOffset{0.0f, 1.1f, 6.0f};
    // Smoothing rates (1/s) per axis of the followed position.
    glm::vec3 followRate{14.0f, 5.0f, 30.0f};
    float turnRate = 4.0f;
    float minFieldOfView = 58.0f;
    float maxFieldOfView = 72.0f;
    float minSpeed = 10.0f;
    float maxSpeed = 30.0f;
    float leanAngle = 4.0f;
    float dipDepth = 0.25f;
    float dipRecovery = 4.0f;
    // The opening shot: where it stands relative to the target and how long.
    glm::vec3 introOffset{3.5f, 1.4f, 4.0f};
    float introShotTime = 1.2f;
    float shotBlendTime = 0.8f;
    // The opening shot's field of view at its start and end, the second
    // shot's as it begins (it then eases into the follow view's).
    float shotAFOV = 35.0f;
    float shotAFOVEnd = 25.0f;
    float shotBFOV = 65.0f;
    // Game seconds after the opening starts at which the rider stops
    // covering its face (at once when the intro was skipped).
    float unblockFaceTime = 3.0f;

    engine::Event<> onSecondShot;

    engine::Transform* floatNode() const { return float_; }
    engine::Transform* offsetNode() const { return offset_; }
    engine::Transform* cameraNode() const { return camera_; }
    engine::Transform* pivotNode() const { return pivot_; }
    engine::Camera* camera() const { return cameraComponent_; }
    bool manualUpdate() const { return manual_; }
    bool inIntroShot() const { return introTimer_ >= 0.0f; }

    // Builds the rig below this object (the camera component on "Camera").
    void BuildRig();
    // Jumps to the target's ride-behind placement.
    void Snap();
    // Begins the two-shot opening of a run; after a skipped intro it starts
    // at the second shot (raised at once).
    void PlayIntroShots(bool introSkipped = false);
    // Takes the camera node back under the rig (after the action camera).
    void ReclaimCamera();
    // A landing: the view dips by `strength` (0..1) and recovers.
    void Dip(float strength);
    // A node the view is held at instead of following (nullptr: follow).
    void SetOverride(engine::Transform* node) { override_ = node; }
    // Turns the streak pivot toward the rig's motion since the last call.
    void OrientStreakPivot();
    // The field of view for a speed.
    float FieldOfViewFor(float speed) const;

    // IFollowCamera.
    void SetManualUpdate(bool manual) override { manual_ = manual; }
    void UpdateCamera(float h) override;

    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    void Step(float h);

    engine::Transform* float_ = nullptr;
    engine::Transform* offset_ = nullptr;
    engine::Transform* camera_ = nullptr;
    engine::Transform* pivot_ = nullptr;
    engine::Camera* cameraComponent_ = nullptr;
    engine::Transform* override_ = nullptr;
    glm::vec3 followed_{0.0f};
    glm::vec3 lastPosition_{0.0f};
    glm::vec3 heading_{0.0f, 0.0f, 1.0f};
    float lean_ = 0.0f;
    float dip_ = 0.0f;
    float introTimer_ = -1.0f;
    bool introSkipped_ = false;
    bool manual_ = false;
    bool steppedThisFrame_ = false;
};

} // namespace korvan
