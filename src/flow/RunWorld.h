#pragma once

#include <cstdint>

#include "flow/LevelState.h"
#include "engine/base/Event.h"
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class SphereCollider;
} // namespace engine

namespace korvan {

class CoinBlinger;
class FXManager;
class PickupManager;
class PowerupManager;

// What the course holds in a run, made in the game scene before the run
// state machine: the world's components known by name, its hooks into the
// rider, the pickup registry with its spinner, the particle effects, the coin
// fly-in and the crash effects; once the rider stands, its coin-collection
// volume and the powerups ride with it. Traffic waits for the run's start
// and stops with the scene. The rules that depend on the run (which pickups
// react, when traffic may start) read the run state machine's state.
class RunWorld : public engine::Component {
public:
    static RunWorld* instance;

    // The powerup manager's template, placed under the rider object.
    static constexpr const char* POWERUPS_TEMPLATE = "Korvan/Powerups/Powerups";
    // The pickup id of the invulnerability run after a revive.
    static constexpr const char* REVIVE_POWERUP = "revive";
    // The rider's coin-collection volume: its radius and height above the feet.
    static constexpr float COLLECT_RADIUS = 1.2f;
    static constexpr float COLLECT_HEIGHT = 1.0f;

    // Makes the world's object in the scene being set up.
    static RunWorld* Create();

    // Pickups other than coins react only while the run is in play.
    static bool InPlay(LevelState state) { return state == LevelState::Play || state == LevelState::Replay; }

    PickupManager* pickups() const { return pickups_; }
    PowerupManager* powerups() const { return powerups_; }
    FXManager* fx() const { return fx_; }
    // The run's coin fly-in (the run's screens hold it over their canvas);
    // a pickup's coin reaches it through the run camera.
    CoinBlinger* blinger() const;
    engine::SphereCollider* collectVolume() const { return collect_; }
    // The run has started and its intro is over.
    bool introOver() const { return introOver_; }

    void Awake() override;
    void OnDestroy() override;

private:
    void OnState(LevelState state);
    // The rider's volume and the powerups, once the rider stands.
    void AttachToRider();
    // Hands the HUD's powerup slots their powerups.
    void WatchPowerupSlots();
    void InstallRunHooks();
    static void ClearRunHooks();

    PickupManager* pickups_ = nullptr;
    PowerupManager* powerups_ = nullptr;
    FXManager* fx_ = nullptr;
    engine::SphereCollider* collect_ = nullptr;
    engine::EventToken stateToken_ = 0;
    bool attached_ = false;
    bool introOver_ = false;
};

} // namespace korvan
