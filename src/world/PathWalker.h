#pragma once

#include <functional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class Rigidbody;
class Spline;
} // namespace engine

namespace korvan {

// Moves its object (or its rigid body) along a spline at a set speed, once,
// back and forth, or in a loop, with a slow sideways wander of at most one
// unit; it stops for good when its object or one above it that can be
// knocked loose (a section body, a destructible, a pedestrian) is.
class PathWalker : public engine::Component {
public:
    enum class MoveType : int32_t { Loop = 1, PingPong = 2, Once = 3 };

    static constexpr glm::vec3 GROUND_OFFSET{0.0f, 0.01f, 0.0f};

    engine::Ref<engine::Spline> path;
    bool startForward = true;
    MoveType moveType = MoveType::Loop;
    float speed = 1.0f;
    bool playOnEnable = true;
    bool flipDirectionOnReverse = true;
    glm::vec3 offset{0.0f};
    float wanderOffset = 0.0f;
    float turnSpeed = 360.0f;
    bool isInit = false;
    engine::Rigidbody* rb = nullptr;
    float pathDistance = 0.0f;
    float startPathDistance = -1.0f;
    bool isForward = true;
    bool isPlaying = false;
    // The pose under its parent when created.
    glm::vec3 startPosition{0.0f};
    glm::quat startRotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::function<void(const glm::vec3&, const glm::quat&)> Move;
    bool bUsingMovementCallbacks = false;

    static void RegisterFields(engine::ComponentFields<PathWalker>& f)
    {
        f.Field("path", &PathWalker::path);
        f.Field("startForward", &PathWalker::startForward);
        f.Field("moveType", &PathWalker::moveType);
        f.Field("speed", &PathWalker::speed);
        f.Field("playOnEnable", &PathWalker::playOnEnable);
        f.Field("flipDirectionOnReverse", &PathWalker::flipDirectionOnReverse);
        f.Field("turnSpeed", &PathWalker::turnSpeed);
    }

    void Play();
    void Stop() { isPlaying = false; }
    void SetPath(engine::Spline* spline);
    void ClearPath();
    void SetCallbacks(std::function<void(const glm::vec3&, const glm::quat&)> callback);
    // One physics step of dt seconds.
    void StepPath(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

private:
    void PlaceOnPath();
};

} // namespace korvan
