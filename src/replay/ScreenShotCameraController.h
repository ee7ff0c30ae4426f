#pragma once

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/RaycastHit.h"
#include "engine/scene/Component.h"

namespace engine {
class Camera;
class GameObject;
class Transform;
}

namespace korvan {

// The photo rig: a pivot ("Pivot") that orbits the rider and carries the
// photo camera ("Pivot/Camera") behind it. One finger (or the right stick)
// orbits, two fingers zoom within the field-of-view limits, roll, and pan
// the camera within a cone that narrows with the zoom; the camera is pulled
// in front of whatever lies behind the pivot. The photo screen feeds it the
// gestures inside its preview area (W by H pixels).
class ScreenShotCameraController : public engine::Component {
public:
    static ScreenShotCameraController* Instance;
    static constexpr float rotGestureWidth = 25.0f;

    std::vector<engine::GameObject*> disableOnStartObjects;
    float minFOV = 25.0f;
    float maxFOV = 90.0f;
    float rotationSpeed = 1.0f;
    float cameraZOffset = 8.0f;
    float cameraZCollisionBuffer = 1.0f;
    float cameraYCollisionBuffer = 0.25f;
    engine::Transform* xForm = nullptr;
    static engine::Transform* camXForm;
    engine::Camera* cam = nullptr;
    float defaultFov = 60.0f;
    float pitch = 0.0f, yaw = 0.0f, roll = 0.0f;
    int collisionMask = ~0;
    glm::vec3 currentOffset{0.0f};
    engine::RaycastHit hit;
    bool pinchGesture = false;
    glm::vec2 startPinchVector{0.0f};
    float startPinchVectorMag = 0.0f;
    glm::vec2 lastPinchCenter{0.0f};
    float startRoll = 0.0f;
    float startFOV = 60.0f;
    glm::vec3 camPanEuler{0.0f};
    bool dragGesture = false;
    glm::vec2 lastDragVector{0.0f};

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

    void ResetCamera();
    // Two touches inside the preview: the first call (more than
    // rotGestureWidth apart) starts the pinch, later calls zoom, roll and pan.
    void Pinch(glm::vec2 touch0, glm::vec2 touch1, glm::vec2 previewSize);
    void EndPinch() { pinchGesture = false; }
    // One touch: the first call starts the drag at that point, later calls orbit.
    void Drag(glm::vec2 touch, glm::vec2 previewSize);
    void EndDrag() { dragGesture = false; }
    // The right stick's step (stick × 5); below 0.25 nothing moves.
    void Stick(glm::vec2 stick, glm::vec2 previewSize);
    // Pulls the camera in front of what lies behind the pivot.
    void CollisionTest();

private:
    void Orbit(glm::vec2 step);
    void ApplyPivotRotation();
};

} // namespace korvan
