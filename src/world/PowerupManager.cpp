/*
 * Maps pickup ids to the powerups below this object and passes starts, stored starts and cancels
 * on to them. Awake claims the static instance and fills the map; Start then registers one pickup
 * handler for each id. OnDestroy takes the handlers out and gives up the instance.
 */
#include "world/PowerupManager.h"

#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "rider/Korvan.h"
#include "world/Pickup.h"
#include "world/Powerup.h"

namespace korvan {

PowerupManager* PowerupManager::instance = nullptr;
engine::Hook<void(const std::string&, float)> PowerupManager::addClaimedPickupToCurrent;

void PowerupManager::Awake()
{
    if (instance && instance != this) {
        // The mark keeps Start from registering handlers for a second manager; the first stays the
        // instance.
        second_ = true;
        gameObject()->SetActive(false);
        return;
    }
    instance = this;
    // The search includes switched-off children. If two share an id, the one found later takes the
    // place of the earlier.
    for (Powerup* p : GetComponentsInChildren<Powerup>(true))
        if (!p->pickupId.empty())
            powerups[p->pickupId] = p;
}

void PowerupManager::Start()
{
    if (second_ || !PickupManager::instance)
        return;
    for (const auto& [id, powerup] : powerups) {
        const std::string key = id;
        auto handler = [this, key](Pickup&, engine::GameObject* context) {
            Korvan* korvan = context ? context->GetComponent<Korvan>() : nullptr;
            // A collector without a Korvan component, or with `bGhost` set, starts nothing and
            // records no claim.
            if (!korvan || korvan->bGhost)
                return;
            Powerup* p = Find(key);
            if (!p)
                return;
            p->Activate(false, 0.0f);
            // The claim carries the data entry's duration at the current upgrade level, not the 0
            // handed to Activate.
            addClaimedPickupToCurrent.Invoke(key, p->data().duration());
        };
        handlers_.emplace_back(key, PickupManager::instance->RegisterHandler(key, handler));
    }
}

void PowerupManager::OnDestroy()
{
    // The handlers capture this object, so they must be gone before it is; the pickup manager
    // itself may already have been destroyed.
    if (PickupManager::instance)
        for (const auto& [key, id] : handlers_)
            PickupManager::instance->DeregisterHandler(key, id);
    handlers_.clear();
    if (instance == this)
        instance = nullptr;
}

Powerup* PowerupManager::Find(const std::string& key) const
{
    auto it = powerups.find(key);
    if (it == powerups.end()) {
        engine::Log::Error("no powerup registered under \"" + key + "\"");
        return nullptr;
    }
    return it->second;
}

void PowerupManager::ActivatePowerup(const std::string& key, float duration)
{
    if (Powerup* p = Find(key))
        p->Activate(false, duration);
}

void PowerupManager::StorePowerup(const std::string& key, float duration)
{
    if (Powerup* p = Find(key))
        p->StoreActivation(duration);
}

void PowerupManager::CancelAll()
{
    for (const auto& [id, p] : powerups)
        p->Cancel();
}

} // namespace korvan
