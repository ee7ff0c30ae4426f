#include "flow/RunWorld.h"

#include "core/Layers.h"
#include "flow/RunScreens.h"
#include "flow/RunStateMachine.h"
#include "course/CrashZone.h"
#include "engine/base/Log.h"
#include "engine/base/SeededRandom.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "replay/KorvanReplayManager.h"
#include "rider/Korvan.h"
#include "rider/Rider.h"
#include "rider/SkateController.h"
#include "rider/TrickHint.h"
#include "screens/HUDScreen.h"
#include "screens/UIPowerupTimer.h"
#include "world/CoinBlinger.h"
#include "world/CrashEffect.h"
#include "world/CrashEffectPickup.h"
#include "world/DistanceBooster.h"
#include "world/FXManager.h"
#include "world/Pickup.h"
#include "world/PickupGlobalRotator.h"
#include "world/PickupManager.h"
#include "world/Powerup.h"
#include "world/PowerupCoinMagnet.h"
#include "world/PowerupManager.h"
#include "world/WorldLife.h"
#include "world/VehicleSpawner.h"
#include "world/WorldComponents.h"

namespace korvan {

RunWorld* RunWorld::instance = nullptr;

RunWorld* RunWorld::Create()
{
    return engine::GameObject::Create("World")->AddComponent<RunWorld>();
}

void RunWorld::Awake()
{
    instance = this;
    // Names first: pickups and zones look their layers up when created.
    Layers::NameAll();
    RegisterWorldComponents();
    InstallWorldHooks();
    InstallRunHooks();

    engine::GameObject* managers = engine::GameObject::Create("PickupManager");
    managers->AddComponent<PickupGlobalRotator>();
    pickups_ = managers->AddComponent<PickupManager>();
    fx_ = engine::GameObject::Create("FXManager")->AddComponent<FXManager>();
    CrashEffect::Load();
    WorldLife::Begin();

    // A run on a given course seed brings the same traffic with the same
    // input: the spawners' fresh seeds follow the course seed.
    if (RunStateMachine::courseSeed >= 0)
        VehicleSpawner::globalSeeder() = engine::SeededRandom(RunStateMachine::courseSeed);
    VehicleSpawner::bAllowUpdates = false;
    stateToken_ = RunStateMachine::onStateChanged.Subscribe([this](LevelState s) { OnState(s); });
}

CoinBlinger* RunWorld::blinger() const
{
    return RunScreens::instance ? RunScreens::instance->coinFlyIn() : nullptr;
}

void RunWorld::OnDestroy()
{
    RunStateMachine::onStateChanged.Unsubscribe(stateToken_);
    stateToken_ = 0;
    VehicleSpawner::bAllowUpdates = false;
    if (instance == this) {
        ClearRunHooks();
        UninstallWorldHooks();
        CrashEffect::Unload();
        CrashEffect::active = false;
        CrashEffectPickup::active = nullptr;
        instance = nullptr;
    }
}

void RunWorld::InstallRunHooks()
{
    Pickup::runInPlay.Set([] {
        const RunStateMachine* run = RunStateMachine::instance;
        return run && InPlay(run->state());
    });
    VehicleSpawner::gameStartedAndIntroOver.Set([] { return instance && instance->introOver_; });
    // A coin picked up on the course flies from where the run camera sees
    // it: its screen point met with the fly-in's plane on the canvas.
    CoinBlinger::worldToBlinger.Set([](engine::Camera& camera, const glm::vec3& world) {
        const glm::vec2 screen(camera.WorldToScreenPoint(world));
        CoinBlinger* flyIn = CoinBlinger::instance;
        if (!flyIn)
            return screen;
        glm::vec2 local;
        if (auto* rect = flyIn->GetComponent<engine::RectTransform>(); rect && rect->ScreenPointToLocalPoint(screen, local))
            return local;
        return flyIn->ConvertPosition(screen);
    });
    Korvan::activateRevivePowerup.Set([](Korvan& korvan, float duration) {
        if (korvan.bGhost || !PowerupManager::instance)
            return;
        if (PowerupManager::instance->powerups.count(REVIVE_POWERUP))
            PowerupManager::instance->ActivatePowerup(REVIVE_POWERUP, duration);
    });
    Korvan::revivePowerupRemaining.Set([](const Korvan& korvan) -> std::optional<float> {
        if (korvan.bGhost || !PowerupManager::instance)
            return std::nullopt;
        auto it = PowerupManager::instance->powerups.find(REVIVE_POWERUP);
        if (it == PowerupManager::instance->powerups.end() || !it->second->isActivated())
            return std::nullopt;
        return it->second->remaining;
    });
    // A section's crash zone crashes the player's rider whose controller
    // capsule enters it, with the zone's crash type, as a hazard the board
    // runs into would.
    // A trick hint fades its own copy of the mesh beside it.
    TrickHint::meshVertexCount.Set([](TrickHint& hint) -> size_t {
        auto* filter = hint.GetComponent<engine::MeshFilter>();
        return filter && filter->sharedMesh() ? static_cast<size_t>(filter->sharedMesh()->vertexCount()) : 0;
    });
    TrickHint::setMeshColours.Set([](TrickHint& hint, const std::vector<engine::Color>& colours) {
        if (auto* filter = hint.GetComponent<engine::MeshFilter>(); filter && filter->sharedMesh())
            if (engine::MeshRef mesh = filter->mesh())
                mesh->SetColors(colours);
    });
    // The replay records the distance booster's grab and drop.
    DistanceBooster::notifyHeliGrabStart.Set([](Korvan& korvan) { KorvanReplayManager::NotifyHeliGrabStart(korvan); });
    DistanceBooster::notifyHeliGrabEnd.Set([](Korvan& korvan) { KorvanReplayManager::NotifyHeliGrabEnd(korvan); });
    CrashZone::crashRider.Set([](engine::Collider& other, CrashType type, engine::GameObject* zone) {
        const RunStateMachine* run = RunStateMachine::instance;
        SkateController* controller = run ? run->rider().controller : nullptr;
        if (!controller || controller->isCrashed() || !controller->characterController ||
            &other != controller->characterController)
            return false;
        controller->Crash(type, zone);
        return controller->isCrashed();
    });
}

void RunWorld::ClearRunHooks()
{
    TrickHint::meshVertexCount.Clear();
    TrickHint::setMeshColours.Clear();
    DistanceBooster::notifyHeliGrabStart.Clear();
    DistanceBooster::notifyHeliGrabEnd.Clear();
    Pickup::runInPlay.Clear();
    CoinBlinger::worldToBlinger.Clear();
    VehicleSpawner::gameStartedAndIntroOver.Clear();
    Korvan::activateRevivePowerup.Clear();
    Korvan::revivePowerupRemaining.Clear();
    CrashZone::crashRider.Clear();
}

void RunWorld::OnState(LevelState state)
{
    switch (state) {
    case LevelState::Intro:
        // The run's start: the spawners may build their pools.
        AttachToRider();
        VehicleSpawner::bAllowUpdates = true;
        break;
    case LevelState::ChallengeReplay:
        AttachToRider();
        break;
    case LevelState::Play:
    case LevelState::Replay:
        // A watched or raced run has no intro: its traffic starts here.
        AttachToRider();
        WatchPowerupSlots();
        VehicleSpawner::bAllowUpdates = true;
        introOver_ = true;
        break;
    case LevelState::GameOver:
        VehicleSpawner::bAllowUpdates = false;
        break;
    default:
        break;
    }
}

void RunWorld::WatchPowerupSlots()
{
    // Each HUD slot watches the powerup it is named after.
    if (!HUDScreen::instance || !powerups_)
        return;
    for (UIPowerupTimer* slot : HUDScreen::instance->GetComponentsInChildren<UIPowerupTimer>(true)) {
        const auto found = powerups_->powerups.find(slot->gameObject()->name());
        if (found != powerups_->powerups.end() && found->second && slot->powerup.Get() != found->second)
            slot->Watch(found->second);
    }
}

void RunWorld::AttachToRider()
{
    const RunStateMachine* run = RunStateMachine::instance;
    engine::GameObject* rider = run ? run->rider().root : nullptr;
    if (attached_ || !rider)
        return;
    attached_ = true;
    WorldLife::AttachToRider(*rider);
    // Traffic and passengers are solid to the board: running into them is a
    // crash of their kind.
    if (SkateController* controller = run->rider().controller) {
        controller->vehicleMask = 1 << Layers::VEHICLE;
        controller->pedestrianMask = 1 << Layers::PEDESTRIAN;
    }
    // The body keeps the crash effect of a crash-effect pickup for its crash
    // (bound again, once, should the rider load its skin later).
    if (Korvan* korvan = run->rider().korvan)
        if (Rider* body = korvan->rider())
            Rider::bindCrashEffectPickups.Invoke(*body, true);
    // The coin-collection volume: coins that it touches fly to the rider.
    // A body of its own: its contacts are its own, not the rider object's
    // (whose board controller takes a trigger touching a hazard for a crash).
    engine::GameObject* volume = engine::GameObject::Create("CoinCollector", rider->transform());
    volume->SetLayer(Layers::COIN_MAGNET);
    volume->AddComponent<engine::Rigidbody>()->SetKinematic(true);
    collect_ = volume->AddComponent<engine::SphereCollider>();
    collect_->SetCenter({0.0f, COLLECT_HEIGHT, 0.0f});
    collect_->SetRadius(COLLECT_RADIUS);
    collect_->SetTrigger(true);

    engine::GameObject* tpl = engine::Templates::Load(POWERUPS_TEMPLATE);
    if (!tpl) {
        engine::Log::Error(std::string("the powerups template \"") + POWERUPS_TEMPLATE + "\" is missing");
        return;
    }
    engine::GameObject* powerups = engine::Instantiate(tpl, rider->transform());
    powerups->transform()->SetLocalPosition({0.0f, COLLECT_HEIGHT, 0.0f});
    for (PowerupCoinMagnet* magnet : powerups->GetComponentsInChildren<PowerupCoinMagnet>(true))
    {
        magnet->collectionCollider = collect_;
        magnet->startRadius = COLLECT_RADIUS;
    }
    powerups_ = powerups->GetComponent<PowerupManager>();
}

} // namespace korvan
