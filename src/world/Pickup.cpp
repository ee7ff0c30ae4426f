/*
 * Handles a touch on a collectable from trigger to disappearance. Awake resolves the layers that
 * ToucherOf compares against, and Start hands the node to the shared rotator if there is one. A
 * valid touch raises onPickup, then reports to the manager, then plays the effects and switches
 * the object off.
 */
#include "world/Pickup.h"

#include "core/SessionTally.h"
#include "engine/base/LayerMask.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/Korvan.h"
#include "world/PickupGlobalRotator.h"
#include "world/PickupManager.h"

namespace korvan {

engine::Hook<bool()> Pickup::runInPlay;
engine::Hook<void(const std::string&, const glm::vec3&)> Pickup::playFx;
engine::Hook<void(int32_t, const glm::vec3&)> Pickup::playSound;

void Pickup::Awake()
{
    korvanLayer = engine::LayerMask::NameToLayer(Korvan::LAYER_KORVAN);
    hamsterLayer = engine::LayerMask::NameToLayer("HamsterBall");
}

void Pickup::Start()
{
    if (rotate && PickupGlobalRotator::instance)
        PickupGlobalRotator::instance->Add(transform());
}

Korvan* Pickup::ToucherOf(engine::Collider& other) const
{
    const int layer = other.gameObject()->layer();
    // An unresolved layer stays negative and must not match anything.
    if (layer >= 0 && layer == korvanLayer)
        return other.gameObject()->GetComponent<Korvan>();
    if (layer >= 0 && layer == hamsterLayer)
        return Korvan::Instance;
    return nullptr;
}

void Pickup::OnTriggerEnter(engine::Collider& other)
{
    // Outside play, only coins can still be collected.
    if (!runInPlay.InvokeOr(true) && pickupType != TYPE_COIN)
        return;
    Korvan* korvan = ToucherOf(other);
    if (!korvan || !korvan->isPlayer())
        return;
    onPickup();
    SessionTally::Add("pickups." + SessionTally::Word(pickupType));
    if (PickupManager::instance)
        PickupManager::instance->Collect(*this, other.gameObject());
    // An empty fx silences the sound as well.
    if (!fx.empty()) {
        playFx.Invoke(fx, transform()->position());
        playSound.Invoke(pickupSound, korvan->transform()->position());
    }
    gameObject()->SetActive(false);
}

} // namespace korvan
