#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/animation/AnimationCurve.h"
#include "engine/base/Hook.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class Transform;
}

namespace korvan {

class Korvan;

// A flying carrier on the course: it grabs the passing rider, slows the game
// while a cut-away camera shows the grab (real time), flies ahead along the
// course at a fixed altitude and side offset (game time), and drops the
// rider at the board's top speed. It grabs once per use of its section.
class DistanceBooster : public engine::Component {
public:
    static constexpr int32_t ATTACH_TRICK = 4; // Heligrab
    static constexpr glm::vec3 HELIGRAB_ANIMATION_OFFSET{0.23f, -3.26f, -0.47f};
    static constexpr float AIM_AHEAD = 20.0f;
    static constexpr float FLIGHT_SMOOTHING = 0.4f;

    // The game camera borrows the action camera's pose (none: back to its
    // own), and the run's screens hide or show (the camera and the screens
    // install them).
    static engine::Hook<void(engine::Transform* pose)> setCameraOverride;
    static engine::Hook<void(bool show)> showScreens;
    // The point the game camera looks at.
    static engine::Hook<engine::Transform*()> cameraTarget;
    // The replay's notices of a grab's start and end; a screenshot in progress
    // is dropped.
    static engine::Hook<void(Korvan&)> notifyHeliGrabStart;
    static engine::Hook<void(Korvan&)> notifyHeliGrabEnd;
    static engine::Hook<void()> abortScreenshot;

    glm::vec3 startPosition{0.0f};
    glm::quat startRotation{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Ref<engine::Camera> actionCamera;
    engine::AnimationCurve actionZoomCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    float actionCameraFovStart = 60.0f;
    float actionCameraFovEnd = 60.0f;
    float attachTime = 2.0f;
    float travelTime = 5.0f;
    float altitude = 15.0f;
    float xOffset = 0.0f;
    Korvan* attachedKorvan = nullptr;
    bool hasRun = false;
    float travelTimeRemaining = 0.0f;
    float attachTimeRemaining = 0.0f;
    engine::Ref<engine::Transform> attachStartPoint;
    engine::Ref<engine::Transform> attachPoint;
    glm::vec3 velocity{0.0f};

    static void RegisterFields(engine::ComponentFields<DistanceBooster>& f)
    {
        f.Field("actionCamera", &DistanceBooster::actionCamera);
        f.Field("actionCameraFovStart", &DistanceBooster::actionCameraFovStart);
        f.Field("actionCameraFovEnd", &DistanceBooster::actionCameraFovEnd);
        f.Field("attachTime", &DistanceBooster::attachTime);
        f.Field("travelTime", &DistanceBooster::travelTime);
        f.Field("altitude", &DistanceBooster::altitude);
        f.Field("xOffset", &DistanceBooster::xOffset);
        f.Field("attachStartPoint", &DistanceBooster::attachStartPoint);
        f.Field("attachPoint", &DistanceBooster::attachPoint);
    }

    void EnableActionCamera(bool isEnabled);
    void EjectKorvan();
    // The point the carrier aims at from where it is.
    glm::vec3 FlightTarget(const glm::vec3& from) const;

    void Awake() override;
    void OnDisable() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;
};

} // namespace korvan
