/*
 * Keeps two sets of collect handlers, one by pickup type and one for all types, and calls them
 * when a pickup reports itself. Both sets draw ids from one counter, so an id is unique across
 * them, but it must be removed through the overload it was registered with.
 */
#include "world/PickupManager.h"

#include <algorithm>

#include "world/Pickup.h"

namespace korvan {

PickupManager* PickupManager::instance = nullptr;

void PickupManager::Awake()
{
    instance = this;
}

void PickupManager::OnDestroy()
{
    if (instance == this)
        instance = nullptr;
}

PickupManager::HandlerId PickupManager::RegisterHandler(OnCollectHandler handler)
{
    if (!handler)
        return 0;
    globalHandlers.emplace_back(++lastId_, std::move(handler));
    return lastId_;
}

PickupManager::HandlerId PickupManager::RegisterHandler(const std::string& pickupType, OnCollectHandler handler)
{
    if (!handler)
        return 0;
    GetInfo(pickupType).handlers.emplace_back(++lastId_, std::move(handler));
    return lastId_;
}

void PickupManager::DeregisterHandler(HandlerId handler)
{
    std::erase_if(globalHandlers, [handler](const auto& h) { return h.first == handler; });
}

void PickupManager::DeregisterHandler(const std::string& pickupType, HandlerId handler)
{
    // Uses find because GetInfo would create an entry for an unknown type.
    auto it = pickupHandlers.find(pickupType);
    if (it != pickupHandlers.end())
        std::erase_if(it->second.handlers, [handler](const auto& h) { return h.first == handler; });
}

PickupManager::PickupInfo& PickupManager::GetInfo(const std::string& pickupName)
{
    return pickupHandlers[pickupName];
}

void PickupManager::Collect(Pickup& pickup, engine::GameObject* context)
{
    // Snapshots: handlers may change the lists while they run.
    std::vector<OnCollectHandler> calls;
    auto it = pickupHandlers.find(pickup.pickupType);
    if (it != pickupHandlers.end())
        for (const auto& h : it->second.handlers)
            calls.push_back(h.second);
    for (const auto& h : globalHandlers)
        calls.push_back(h.second);
    for (auto& call : calls)
        call(pickup, context);
    // Set after the dispatch, so a handler does not yet see this collection in the flag.
    pickup.isCollected = true;
}

} // namespace korvan
