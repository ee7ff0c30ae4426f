/*
 * Each late update copies the camera's forward direction, not its position, asking the hook again
 * while no camera is held.
 */
#include "course/FaceCamera.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

engine::Hook<engine::Transform*()> FaceCamera::followCamera;

void FaceCamera::Start()
{
    targetCamera = followCamera();
}

void FaceCamera::LateUpdate()
{
    if (!targetCamera)
        targetCamera = followCamera();
    if (targetCamera)
        transform()->SetForward(targetCamera->forward());
}

} // namespace korvan
