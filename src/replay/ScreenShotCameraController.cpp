/*
 * Steers a screenshot camera that hangs behind a pivot. Drag and Stick both go through Orbit to
 * turn the pivot, while Pinch rolls the pivot, zooms by field of view and pans the camera itself.
 * CollisionTest then sets how far behind the pivot the camera sits. Awake has to run first, as it
 * finds the pivot and camera and stores the field of view that ResetCamera restores.
 */
#include "replay/ScreenShotCameraController.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Quaternion.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

ScreenShotCameraController* ScreenShotCameraController::Instance = nullptr;
engine::Transform* ScreenShotCameraController::camXForm = nullptr;

void ScreenShotCameraController::Awake()
{
    Instance = this;
    xForm = transform()->Find("Pivot");
    if (engine::Transform* camera = transform()->Find("Pivot/Camera")) {
        cam = camera->gameObject()->GetComponent<engine::Camera>();
        camXForm = camera;
    }
    if (cam)
        defaultFov = cam->fieldOfView;
    // The camera sits on the negative z side of the pivot, looking along its forward axis.
    currentOffset = glm::vec3(0.0f, cameraYCollisionBuffer, -cameraZOffset);
    if (camXForm)
        camXForm->SetLocalPosition(currentOffset);
}

void ScreenShotCameraController::Start()
{
    for (engine::GameObject* object : disableOnStartObjects)
        if (object)
            object->SetActive(false);
    // The controller switches its own object off, so it stays hidden until something activates it.
    gameObject()->SetActive(false);
}

void ScreenShotCameraController::OnEnable()
{
    ResetCamera();
}

void ScreenShotCameraController::OnDestroy()
{
    // If a newer controller has taken over Instance, destroying this one must leave the shared
    // pointers alone.
    if (Instance == this) {
        Instance = nullptr;
        camXForm = nullptr;
    }
}

void ScreenShotCameraController::ResetCamera()
{
    // Clearing the flags makes the next Pinch or Drag take new start values, not continue from
    // those before the reset.
    pinchGesture = dragGesture = false;
    pitch = yaw = roll = 0.0f;
    camPanEuler = glm::vec3(0.0f);
    if (xForm)
        xForm->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (camXForm)
        camXForm->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (cam)
        cam->fieldOfView = defaultFov;
}

void ScreenShotCameraController::ApplyPivotRotation()
{
    if (xForm)
        xForm->SetRotation(engine::Quaternion::Euler(pitch, yaw, roll));
}

void ScreenShotCameraController::Pinch(glm::vec2 touch0, glm::vec2 touch1, glm::vec2 previewSize)
{
    const glm::vec2 v = touch1 - touch0;
    if (!pinchGesture) {
        // Squared lengths are compared, which saves a square root. The fingers must be further
        // apart than rotGestureWidth to begin, but may come closer afterwards.
        if (glm::dot(v, v) <= rotGestureWidth * rotGestureWidth)
            return;
        pinchGesture = true;
        startPinchVector = v;
        startPinchVectorMag = glm::length(v);
        lastPinchCenter = touch0 + v * 0.5f;
        startRoll = roll;
        startFOV = cam ? cam->fieldOfView : defaultFov;
        return;
    }
    const glm::vec2 centre = touch0 + v * 0.5f;
    const float lengths = glm::length(startPinchVector) * glm::length(v);
    float angle = 0.0f;
    // Rounding can push the cosine just past 1, where acos gives NaN, hence the clamp. The angle
    // has no sign, so the cross product below supplies it: from (100, 0) to (0, 100) is 90 degrees
    // with a positive cross, and roll drops by 90.
    if (lengths > 0.0f)
        angle = glm::degrees(std::acos(std::clamp(glm::dot(startPinchVector, v) / lengths, -1.0f, 1.0f)));
    const float crossZ = startPinchVector.x * v.y - startPinchVector.y * v.x;
    roll = startRoll - angle * (crossZ >= 0.0f ? 1.0f : -1.0f);
    if (roll > 180.0f)
        roll -= 360.0f;
    else if (roll < -180.0f)
        roll += 360.0f;
    ApplyPivotRotation();
    const float length = glm::length(v);
    // The field of view shrinks as the fingers spread: a start of 60 with the distance doubled
    // gives 30, before the limits. Zero distance takes the widest view.
    const float f = std::clamp(length > 0.0f ? startFOV * startPinchVectorMag / length : maxFOV, minFOV, maxFOV);
    if (cam)
        cam->fieldOfView = f;
    const glm::vec2 d = centre - lastPinchCenter;
    if (previewSize.x > 0.0f && previewSize.y > 0.0f) {
        // Panning is scaled by the view: at f = 40, moving 50 of 200 pixels down adds 10 degrees.
        // The limit, here 16 degrees, follows f, so zooming in can also pull an earlier pan back.
        camPanEuler += glm::vec3(f * d.y / previewSize.y, -f * d.x / previewSize.x, 0.0f);
        camPanEuler.x = std::clamp(camPanEuler.x, -0.4f * f, 0.4f * f);
        camPanEuler.y = std::clamp(camPanEuler.y, -0.4f * f, 0.4f * f);
    }
    if (camXForm)
        camXForm->SetLocalEulerAngles(camPanEuler);
    lastPinchCenter = centre;
}

void ScreenShotCameraController::Orbit(glm::vec2 step)
{
    // The step is turned by the roll so that the orbit follows the screen as seen. At a roll of 90
    // degrees, a step of (1, 0) becomes (0, 1) and changes pitch, not yaw.
    const float r = glm::radians(roll);
    const float x = step.x * std::cos(r) - step.y * std::sin(r);
    const float y = step.x * std::sin(r) + step.y * std::cos(r);
    pitch = std::clamp(pitch - y * rotationSpeed * 180.0f, -90.0f, 90.0f);
    // Since fmod keeps the sign, a negative result gets a full turn added: -20 becomes 340.
    yaw = std::fmod(yaw + x * rotationSpeed * 180.0f, 360.0f);
    if (yaw < 0.0f)
        yaw += 360.0f;
    ApplyPivotRotation();
}

void ScreenShotCameraController::Drag(glm::vec2 touch, glm::vec2 previewSize)
{
    // The first call just stores the touch, so the view does not jump to where the finger lands.
    if (!dragGesture) {
        dragGesture = true;
        lastDragVector = touch;
        return;
    }
    const glm::vec2 d = touch - lastDragVector;
    lastDragVector = touch;
    if (previewSize.x > 0.0f && previewSize.y > 0.0f)
        Orbit(d / previewSize);
}

void ScreenShotCameraController::Stick(glm::vec2 stick, glm::vec2 previewSize)
{
    if (glm::length(stick) < 0.25f || previewSize.x <= 0.0f || previewSize.y <= 0.0f)
        return;
    // Dividing by the preview size puts the stick in pixel units: a full push of length 1 turns
    // the view as far per call as a one-pixel drag.
    Orbit(stick / previewSize);
}

void ScreenShotCameraController::CollisionTest()
{
    if (!xForm || !camXForm)
        return;
    currentOffset.y = cameraYCollisionBuffer;
    float distance = cameraZOffset;
    // The ray runs backwards from the pivot, so call this after the pivot has turned. With a
    // buffer of 0.2, a hit at 2 puts the camera at 1.8; with no hit it keeps the full
    // cameraZOffset.
    if (engine::Physics::Raycast(xForm->position(), -xForm->forward(), hit, cameraZOffset, collisionMask))
        distance = hit.distance - cameraZCollisionBuffer;
    currentOffset.z = -distance;
    camXForm->SetLocalPosition(glm::vec3(currentOffset.x, cameraYCollisionBuffer, -distance));
}

} // namespace korvan
