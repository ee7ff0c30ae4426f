#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Animator;
}

namespace korvan {

// On the front screen: the first time it shows in a Home scene, the front
// end's camera glides from the splash's view to the front's (the camera
// animation's trigger "Move", fired once).
class SplashToFrontend : public engine::Component {
public:
    static constexpr const char* MOVE_TRIGGER = "Move";
    // The scene object whose animation controller moves the camera (when
    // none is set, found by this name).
    static constexpr const char* CAMERA_RIG = "CameraRig";

    engine::Ref<engine::Animator> cameraAnimator;
    bool moved = false;

    void OnEnable() override;
};

} // namespace korvan
