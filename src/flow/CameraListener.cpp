/*
 * Holds the audio listener at the main camera's pose, set once on waking and again at each
 * LateUpdate.
 */
#include "flow/CameraListener.h"

#include "engine/audio/AudioListener.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

void CameraListener::Awake()
{
    if (!gameObject()->GetComponent<engine::AudioListener>())
        gameObject()->AddComponent<engine::AudioListener>();
    Follow();
}

void CameraListener::LateUpdate() { Follow(); }

void CameraListener::Follow()
{
    // Looked up afresh on each call, so a change of main camera is followed; without one the last
    // pose stays.
    engine::Camera* camera = engine::Camera::main();
    if (!camera)
        return;
    const engine::Transform* eye = camera->transform();
    transform()->SetPositionAndRotation(eye->position(), eye->rotation());
}

} // namespace korvan
