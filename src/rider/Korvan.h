#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "core/CrashType.h"
#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Task.h"
#include "rider/IGrindRail.h"
#include "rider/ISkateRider.h"

namespace engine {
class AnimatorController;
class GameObject;
class Rigidbody;
class Scene;
class Transform;
} // namespace engine

namespace korvan {

class Board;
class IWorldSection;
class Rider;
class SkateController;

// The rider object of a run: the scene object with the board controller,
// and below it the rider body and the board. It ties them together and owns
// what concerns the whole rider: coins, the crash reaction, the course
// section the pelvis is in, the out-of-bounds fall, the blink after a
// revive, being carried by a moving object, and loading and reviving.
// A replay ghost is a copy of the player's rider object with bGhost set.
class Korvan : public engine::Component, public ISkateRider {
public:
    static constexpr float OUT_OF_BOUND_DISTANCE = 200.0f;
    static constexpr const char* LAYER_KORVAN = "Korvan";
    static constexpr const char* LAYER_RIDER = "Rider";
    static constexpr const char* LAYER_BOARD = "Board";
    static constexpr const char* LAYER_ATTACHMENT = "KorvanAttach";

    // The first rider object created in the scene: the player's.
    static Korvan* Instance;

    // Neighbours reached through hooks (installed by their owners; unset
    // hooks do nothing and answer false, none or zero).
    // The rider object the run state machine holds.
    static engine::Hook<Korvan*()> runKorvan;
    // The run state machine moves to its crash state.
    static engine::Hook<void()> enterCrashState;
    // Every powerup cancelled.
    static engine::Hook<void()> cancelAllPowerups;
    // The replay's crash notice.
    static engine::Hook<void(CrashType)> notifyCrashed;
    // A replay is playing (viewed).
    static engine::Hook<bool()> playingReplay;
    // The vehicle on this very object, switched to the handbrake state given;
    // answers whether the object carries a vehicle.
    static engine::Hook<bool(engine::GameObject& entity, bool handbrake)> vehicleHandbrake;
    // The course builder's first section.
    static engine::Hook<IWorldSection*()> firstSection;
    // The coin fly-in service and the game camera both exist.
    static engine::Hook<bool()> coinServicesReady;
    // One coin's pickup shown: the counters hold for the fly-in, and a coin
    // flies from the world position to the counter.
    static engine::Hook<void(const glm::vec3& worldPosition)> showCoinBling;
    // The pickup manager: subscribe (or not) this rider's coin handler for
    // pickups of type "Coin".
    static engine::Hook<void(Korvan&, bool subscribe)> bindCoinPickups;
    // The revive powerup: activated for a duration (0 or less: its own);
    // its remaining time while active.
    static engine::Hook<void(Korvan&, float duration)> activateRevivePowerup;
    static engine::Hook<std::optional<float>(const Korvan&)> revivePowerupRemaining;
    // A special board's powerup stored for later use.
    static engine::Hook<void()> storeSpecialBoardPowerup;
    // The selected character's run animation set (null: none).
    static engine::Hook<std::shared_ptr<const engine::AnimatorController>()> runAnimationSet;

    IWorldSection* currentSection_ = nullptr;
    engine::Transform* xForm = nullptr;
    engine::Rigidbody* rBody = nullptr;
    engine::Transform* riderSpawn = nullptr;
    engine::Transform* boardSpawn = nullptr;
    engine::Transform* cameraTarget = nullptr;
    engine::GameObject* hitVehicle = nullptr;
    engine::Scene* parentScene = nullptr;
    bool bGhost = false;

    Rider* rider() const { return rider_; }
    Board* board() const { return board_; }
    SkateController* movement() const { return movement_; }
    bool isOnStartSection() const { return isOnStartSection_; }

    // ISkateRider.
    bool isPlayer() const override;
    ICourseSection* currentSection() const override;

    void Load();
    void Revive(engine::Transform* respawn);
    void Cleanup();
    void AttachRider();
    void AttachBoard();
    void EnableMovement(bool isMoving);
    void DetectHazards(bool isEnabled);
    void Grind(IGrindRail& path, IGrindRail::ApproachDirection approachDirection);
    void Attach(engine::Transform* target, float time, const glm::vec3& korvanOffset, bool unscaledTime);
    void Detatch();
    void CheckOutOfBounds();
    // The coin handler: one coin picked up at a world position.
    void PickupCoin(const glm::vec3& pickupPosition);
    void onKorvanCrash(SkateController& context, const glm::vec3& velocity, CrashType crashType,
                       engine::GameObject* entity);
    void Movement_onGrind(bool isGrinding);

    // The section advance and out-of-bounds test (LateUpdate runs it).
    void AdvanceSection();
    // Whether the rider body is hidden by the revive blink at `remaining` s.
    static bool BlinkHidden(float remaining);
    // The animation controller of the child "Character" takes the selected
    // character's run animation set (done when created, or once the player
    // data is loaded).
    void ApplyRunAnimationSet();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;

private:
    engine::Task MoveToAttachPoint(float time, glm::vec3 korvanOffset, bool unscaledTime);

    Rider* rider_ = nullptr;
    Board* board_ = nullptr;
    SkateController* movement_ = nullptr;
    bool isOnStartSection_ = false;
    bool enabledOnce_ = false;
    engine::EventToken crashToken_ = 0;
    engine::EventToken grindToken_ = 0;
    engine::EventToken gameLoadedToken_ = 0;
    engine::Ref<SkateController> grindSource_;
    engine::TaskHandle attachTask_;
};

} // namespace korvan
