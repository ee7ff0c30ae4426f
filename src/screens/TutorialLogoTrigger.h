#pragma once

#include <functional>

#include <glm/vec3.hpp>

#include "engine/animation/AnimationCurve.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "engine/scene/Task.h"

namespace korvan {

// The first run's title shot, run when the rider enters its trigger volume:
// a short slow motion, then the camera looks past the rider while the HUD
// shows the logo for `logoTime` seconds of game time, then the camera eases
// back and the logo goes. Only on a run that plays the lesson.
class TutorialLogoTrigger : public engine::Component {
public:
    static constexpr float SLOW_CHANGE = 0.05f;
    static constexpr float SLOW_TOTAL = 1.25f;
    static constexpr float SLOW_SCALE = 0.2f;
    static constexpr float CAMERA_WAIT = 1.5f;
    static constexpr float CLEAR_SECONDS = 0.75f;

    static void RegisterFields(engine::ComponentFields<TutorialLogoTrigger>& f)
    {
        f.Field("logoTime", &TutorialLogoTrigger::logoTime)
            .Field("cameraTargetOffset", &TutorialLogoTrigger::cameraTargetOffset);
    }

    // The follow camera's target offset and its eased clearing (over
    // seconds, along a curve of 0..1); the camera owner installs them.
    static engine::Hook<void(const glm::vec3& offset)> setCameraTargetOffset;
    static engine::Hook<void(float seconds, const engine::AnimationCurve& curve)> clearCameraTargetOffset;

    float logoTime = 3.0f;
    glm::vec3 cameraTargetOffset{-2.0f, -0.75f, 0.0f};
    engine::AnimationCurve clearCameraTargetOffsetCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    // The slow motion's ease in and out; none: the time-scale owner's own.
    std::optional<engine::AnimationCurve> inCurve, outCurve;

    void OnEnable() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    void SetVolume(bool on);
    // Entered since it was last enabled (several of the rider's colliders
    // may enter in one step).
    bool fired_ = false;
    engine::Task LogoShot();
};

} // namespace korvan
