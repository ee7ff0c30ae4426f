#pragma once

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "core/CrashType.h"
#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "rider/ISkateBoard.h"

namespace engine {
class Collider;
class GameObject;
class ParticleSystem;
class Rigidbody;
class Transform;
} // namespace engine

namespace korvan {

class Korvan;
class SkateController;

// The visible skateboard under the rider. While the rider skates it has no
// physics of its own: each animation step it is placed on the board bone of
// the rider's animation, its trucks and deck turn with the lean, and it moves
// the two foot targets that the legs follow. In a crash it is thrown free as
// a rigid body.
class Board : public engine::Component, public ISkateBoard {
public:
    static constexpr float WHEELBASE = 0.6f;
    static constexpr float KINGPIN_ANGLE_SIN = 0.5f;
    static constexpr float IK_TARGET_ROTATE_SPEED = 20.0f;
    static constexpr float IK_TARGET_TRANSLATE_SMOOTH = 0.05f;
    static constexpr float CRASH_UP_IMPULSE = 7.0f;

    // The sizes of the worn board, from its deck and trucks items.
    struct Geometry {
        float deckHeight = 0.0f;
        float frontFootOffset = 0.0f;
        float rearFootOffset = 0.0f;
        float frontTruckOffset = 0.0f;
        float rearTruckOffset = 0.0f;
        float truckHeight = 0.0f;
    };

    // The surface sound channels of the board.
    enum class Surface { Stop, Skating, Grind, Land, Skid };

    // Neighbours reached through hooks (unset: nothing).
    // The board assembly: the saved board built on this board; returns its sizes.
    static engine::Hook<Geometry(Board&)> loadSavedBoard;
    // The surface sound channels and one-shot sounds.
    static engine::Hook<void(Board&, Surface)> playSurface;
    // The particle effects manager (and the replay's record of the spawn).
    static engine::Hook<void(const std::string& fx, const glm::vec3& position, const glm::quat& rotation)> spawnFx;
    // The board toggles below the board reset for a new run.
    static engine::Hook<void(Board&)> resetToggles;
    // A trick with tracked feet plays on this board's rider.
    static engine::Hook<bool(const Board&)> feetFollowAnimation;

    engine::Rigidbody* rBody = nullptr;
    Korvan* korvan = nullptr;
    engine::Transform* animationTarget = nullptr;
    engine::Transform* footAnimationTargetFront = nullptr;
    engine::Transform* footAnimationTargetBack = nullptr;
    glm::vec3 ikTargetFootOffset{0.0f};
    bool ghost = false;
    glm::vec3 footIKFrontPos{0.0f};
    glm::vec3 footIKBackPos{0.0f};
    glm::quat footIKFrontRot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat footIKBackRot{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Transform* footIKFront = nullptr;
    engine::Transform* footIKRear = nullptr;
    engine::Transform* deckRoot = nullptr;
    engine::Transform* frontTruck = nullptr;
    engine::Transform* rearTruck = nullptr;
    std::string groundedFX = "GroundedFx";
    engine::Transform* groundedFXPos = nullptr;
    Geometry geometry;
    bool loaded = false;
    engine::Collider* collider = nullptr;
    glm::vec3 leftFootVelocity{0.0f};
    glm::vec3 rightFootVelocity{0.0f};
    bool sparks = false;
    // Marks a wheel effect point of the skin (a node of this name).
    static constexpr const char* WHEEL_EFFECT_POINT = "WheelEffectPoint";
    // The wheel effect template placed at every wheel effect point of the
    // skin (none: no wheel effects), and the copies placed.
    const engine::GameObject* wheelEffectPrefab = nullptr;
    std::vector<engine::GameObject*> wheelEffects;
    // Played while the board grinds (none: no sparks).
    engine::ParticleSystem* grindSparks = nullptr;

    // ISkateBoard.
    bool bGhost() const override { return ghost; }
    float frontTruckOffset() const override;
    float rearTruckOffset() const override;
    float truckHeight() const override { return geometry.truckHeight; }
    float deckHeight() const override { return geometry.deckHeight; }
    void StartSparks() override;
    void StopSparks() override;
    void Jump(float) override {}
    void UpdatePosition(float deltaTime) override;
    void SetTurn(float turnRate) override;

    void LoadSkin();
    void ConfigureSkin();
    void Reset(engine::Transform* boardSpawn);
    // The thrown board's velocity for a crash at `velocity` of `type`.
    static glm::vec3 CrashVelocity(const glm::vec3& velocity, CrashType type);
    void Crash(const glm::vec3& velocity, CrashType crashType);
    void Detach();
    void Cleanup() {}

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    engine::Transform* FindNode(const char* name) const;
    void BindController();

    bool enabledOnce_ = false;
    engine::EventToken crashToken_ = 0;
    // The controller whose events this board hears, with the tokens.
    engine::Ref<SkateController> eventSource_;
    engine::EventToken movementToken_ = 0, grindToken_ = 0, skidToken_ = 0, groundedToken_ = 0;
};

} // namespace korvan
