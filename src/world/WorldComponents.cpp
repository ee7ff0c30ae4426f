/*
 * Connects the world's components to the rider code through names and hooks. Registration ties
 * each component class to the name templates use, and InstallWorldHooks fills static hooks on the
 * pickup, resizable and rider classes with lambdas that reach the world's managers. The pickup
 * hooks keep their handler ids in two static maps keyed by the rider object's address, so a later
 * call can remove exactly the handler an earlier one added. UninstallWorldHooks empties both the
 * hooks and the maps.
 */
#include "world/WorldComponents.h"

#include <map>

#include "core/GameData.h"
#include "core/SessionTally.h"
#include "engine/render/Camera.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Transform.h"
#include "rider/GameCamera.h"
#include "rider/Korvan.h"
#include "rider/Rider.h"
#include "world/BlingCoin.h"
#include "world/CoinAttractor.h"
#include "world/CoinBlinger.h"
#include "world/CrashEffect.h"
#include "world/CrashEffectPickup.h"
#include "world/BombBoost.h"
#include "world/BoundedParticleSystem.h"
#include "world/ExplosionTrigger.h"
#include "world/DistanceBooster.h"
#include "world/FXManager.h"
#include "world/FXTrigger.h"
#include "world/HamsterBall.h"
#include "world/LowGravity.h"
#include "world/RocketPack.h"
#include "world/Pickup.h"
#include "world/PickupGlobalRotator.h"
#include "world/PickupManager.h"
#include "world/PowerupCoinMagnet.h"
#include "world/PowerupManager.h"
#include "world/PowerupPush.h"
#include "world/PowerupResize.h"
#include "world/PowerupShield.h"
#include "world/Repellable.h"
#include "world/PropExplosion.h"
#include "world/PropImpactEffect.h"
#include "world/PropMagnet.h"
#include "world/Resizable.h"
#include "world/SectionPickups.h"
#include "world/Vehicle.h"
#include "world/VehicleControlNode.h"
#include "world/VehiclePassenger.h"
#include "world/VehicleSpawner.h"
#include "world/VehicleWheel.h"
#include "world/VehicleWheelParked.h"

namespace korvan {

namespace {

// The handler of each subscribed rider object or body.
std::map<const void*, PickupManager::HandlerId>& Bindings()
{
    // Coin handlers and crash-effect handlers share this map. It holds one id per address, so an
    // old handler must be deregistered before its id is overwritten, or nothing could remove it
    // any more.
    static std::map<const void*, PickupManager::HandlerId> bindings;
    return bindings;
}

// The key handler of each subscribed rider object.
std::map<const void*, PickupManager::HandlerId>& KeyBindings()
{
    static std::map<const void*, PickupManager::HandlerId> bindings;
    return bindings;
}

constexpr const char* TYPE_KEY = "Key";

// Does nothing for an owner that was never bound, so callers need not check first. The entry is
// erased even without a manager, since its id would mean nothing to a later one.
void UnbindKey(const void* owner)
{
    auto& b = KeyBindings();
    auto it = b.find(owner);
    if (it == b.end())
        return;
    if (PickupManager::instance)
        PickupManager::instance->DeregisterHandler(TYPE_KEY, it->second);
    b.erase(it);
}

// The type must match the way the handler was registered: a type name for one registered under
// that type, null for one registered without a type. It picks the DeregisterHandler overload
// accordingly.
void Unbind(const void* owner, const char* type)
{
    auto& b = Bindings();
    auto it = b.find(owner);
    if (it == b.end())
        return;
    if (PickupManager::instance) {
        if (type)
            PickupManager::instance->DeregisterHandler(type, it->second);
        else
            PickupManager::instance->DeregisterHandler(it->second);
    }
    b.erase(it);
}

// Coins fly from where the game camera sees them (outside a run, from the
// main camera's view).
engine::Camera* BlingCamera()
{
    if (GameCamera::Instance && GameCamera::Instance->gameCamera)
        return GameCamera::Instance->gameCamera;
    return engine::Camera::main();
}

} // namespace

// Each string is the class's own name, but templates depend on the string alone. If a class is
// renamed, keep its string or change the templates with it.
void RegisterWorldComponents()
{
    using engine::ComponentRegistry;
    ComponentRegistry::Register<Pickup>("Pickup");
    ComponentRegistry::Register<PickupManager>("PickupManager");
    ComponentRegistry::Register<PickupGlobalRotator>("PickupGlobalRotator");
    ComponentRegistry::Register<CoinAttractor>("CoinAttractor");
    ComponentRegistry::Register<CoinBlinger>("CoinBlinger");
    ComponentRegistry::Register<BlingCoin>("BlingCoin");
    ComponentRegistry::Register<CrashEffectPickup>("CrashEffectPickup");
    ComponentRegistry::Register<PowerupManager>("PowerupManager");
    ComponentRegistry::Register<PowerupCoinMagnet>("PowerupCoinMagnet");
    ComponentRegistry::Register<PowerupShield>("PowerupShield");
    ComponentRegistry::Register<PowerupPush>("PowerupPush");
    ComponentRegistry::Register<PowerupResize>("PowerupResize");
    ComponentRegistry::Register<Repellable>("Repellable");
    ComponentRegistry::Register<Resizable>("Resizable");
    ComponentRegistry::Register<SectionPickups>("SectionPickups");
    ComponentRegistry::Register<PropExplosion>("PropExplosion");
    ComponentRegistry::Register<PropImpactEffect>("PropImpactEffect");
    ComponentRegistry::Register<PropMagnet>("PropMagnet");
    ComponentRegistry::Register<DistanceBooster>("DistanceBooster");
    ComponentRegistry::Register<FXManager>("FXManager");
    ComponentRegistry::Register<BoundedParticleSystem>("BoundedParticleSystem");
    ComponentRegistry::Register<ExplosionTrigger>("ExplosionTrigger");
    ComponentRegistry::Register<FXTrigger>("FXTrigger");
    ComponentRegistry::Register<HamsterBall>("HamsterBall");
    ComponentRegistry::Register<LowGravity>("LowGravity");
    ComponentRegistry::Register<RocketPack>("RocketPack");
    ComponentRegistry::Register<BombBoost>("BombBoost");
    ComponentRegistry::Register<VehicleSpawner>("VehicleSpawner");
    ComponentRegistry::Register<VehicleControlNode>("VehicleControlNode");
    ComponentRegistry::Register<Vehicle>("Vehicle");
    ComponentRegistry::Register<VehicleWheel>("VehicleWheel");
    ComponentRegistry::Register<VehicleWheelParked>("VehicleWheelParked");
    ComponentRegistry::Register<VehiclePassenger>("VehiclePassenger");
}

// The lambdas look managers up through their static instance when they run, not when they are
// installed. Hooks can therefore be set before a manager exists, and they do nothing or answer
// false while it is missing.
void InstallWorldHooks()
{
    // Pickups and resizables pass no rotation, so their effects get the identity quaternion (w = 1
    // comes first). The rider's hook below passes its own rotation.
    auto spawn = [](const std::string& fx, const glm::vec3& position) {
        if (FXManager::instance)
            FXManager::instance->CreateFX(fx, position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    };
    Pickup::playFx.Set(spawn);
    Resizable::playFx.Set(spawn);
    Rider::spawnFx.Set([](const std::string& fx, const glm::vec3& position, const glm::quat& rotation) {
        if (FXManager::instance)
            FXManager::instance->CreateFX(fx, position, rotation);
    });
    Korvan::bindCoinPickups.Set([](Korvan& korvan, bool subscribe) {
        // Unbinding comes first for both values of subscribe. A repeated subscribe then replaces
        // the old handlers; without this they would stay registered beside the new ones and each
        // coin or key would count twice.
        Unbind(&korvan, Pickup::TYPE_COIN);
        UnbindKey(&korvan);
        if (!subscribe || !PickupManager::instance)
            return;
        Korvan* self = &korvan;
        // The handlers may outlive the rider object, so they hold a Ref and test it at each
        // pickup. The raw pointer serves only as the map key.
        engine::Ref<Korvan> ref(self);
        // A key on the course counts into the run's keys (the player's own
        // rider object only).
        KeyBindings()[self] = PickupManager::instance->RegisterHandler(
            TYPE_KEY, [ref](Pickup&, engine::GameObject*) {
                Korvan* k = ref.Get();
                if (!k || k->bGhost || !k->isPlayer())
                    return;
                GameData::AddCollectedKey(1);
                SessionTally::Add("keys");
            });
        Bindings()[self] = PickupManager::instance->RegisterHandler(
            Pickup::TYPE_COIN, [ref](Pickup& pickup, engine::GameObject*) {
                if (Korvan* k = ref.Get())
                    k->PickupCoin(pickup.transform()->position());
            });
    });
    // Tests the same two things showCoinBling needs, so true means a bling can be spawned right
    // now.
    Korvan::coinServicesReady.Set([] { return CoinBlinger::instance && BlingCamera(); });
    Korvan::showCoinBling.Set([](const glm::vec3& worldPosition) {
        engine::Camera* camera = BlingCamera();
        if (CoinBlinger::instance && camera)
            CoinBlinger::instance->SpawnBling(*camera, worldPosition, 1);
    });
    Korvan::vehicleHandbrake.Set([](engine::GameObject& entity, bool handbrake) {
        // The board hits a vehicle's collision shapes, below its body.
        Vehicle* v = entity.GetComponentInParent<Vehicle>();
        // The result tells the caller whether the object belongs to a vehicle at all, not whether
        // the brake is on: releasing the brake also returns true.
        if (!v)
            return false;
        v->EnableHandbrake(handbrake);
        return true;
    });
    Korvan::cancelAllPowerups.Set([] {
        if (PowerupManager::instance)
            PowerupManager::instance->CancelAll();
    });
    Rider::bindCrashEffectPickups.Set([](Rider& rider, bool subscribe) {
        // Null because the handler below is registered without a type.
        Unbind(&rider, nullptr);
        if (!subscribe || !PickupManager::instance)
            return;
        Rider* self = &rider;
        engine::Ref<Rider> ref(self);
        Bindings()[self] = PickupManager::instance->RegisterHandler([ref](Pickup& pickup, engine::GameObject*) {
            Rider* r = ref.Get();
            // Registered without a type, the handler has to pick out crash-effect pickups itself.
            if (!r || pickup.pickupType != CrashEffectPickup::TYPE_CRASH_EFFECT)
                return;
            // The type text does not prove the class, so a pickup that carries it without being a
            // CrashEffectPickup is ignored.
            if (auto* crash = dynamic_cast<CrashEffectPickup*>(&pickup))
                r->PickedUpCrashEffect(static_cast<int32_t>(crash->activeType()));
        });
    });
    Rider::activateCrashEffect.Set([](Rider& rider, int32_t crashEffect) {
        // Must come before the cast and before the number is used as an index into typeNames.
        if (!CrashEffect::IsValid(crashEffect))
            return;
        const auto type = static_cast<CrashEffect::Type>(crashEffect);
        // Activate stands first on purpose: a ghost's crash effect is still activated but not
        // tallied. With the operands swapped, ghosts would activate nothing.
        if (CrashEffect::Activate(type) && !rider.bGhost) {
            SessionTally::Add("crash-effects");
            // Each activation counts twice, once in the total and once under the effect's own
            // name.
            SessionTally::Add("crash-effects." + SessionTally::Word(CrashEffect::typeNames[static_cast<size_t>(crashEffect)]));
        }
    });
}

void UninstallWorldHooks()
{
    Pickup::playFx.Clear();
    Resizable::playFx.Clear();
    Rider::spawnFx.Clear();
    Korvan::bindCoinPickups.Clear();
    Korvan::coinServicesReady.Clear();
    Korvan::showCoinBling.Clear();
    Korvan::cancelAllPowerups.Clear();
    Korvan::vehicleHandbrake.Clear();
    Rider::bindCrashEffectPickups.Clear();
    Rider::activateCrashEffect.Clear();
    // A new rider object may get the address of an old one. An id left here would then be taken
    // for its own and deregistered by mistake.
    Bindings().clear();
    KeyBindings().clear();
}

} // namespace korvan
