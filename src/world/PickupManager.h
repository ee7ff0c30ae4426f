#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

namespace korvan {

class Pickup;

// The registry of collections, one per game scene: a collected pickup goes
// to the handlers registered for its type, in registration order, then to
// the handlers registered for every type.
class PickupManager : public engine::Component {
public:
    // A collect handler: the pickup and the object whose collider touched it.
    using OnCollectHandler = std::function<void(Pickup& pickup, engine::GameObject* context)>;
    // Names one registration, for DeregisterHandler; 0 is none.
    using HandlerId = uint64_t;

    struct PickupInfo {
        std::vector<std::pair<HandlerId, OnCollectHandler>> handlers;
    };

    static PickupManager* instance;

    std::map<std::string, PickupInfo> pickupHandlers;
    std::vector<std::pair<HandlerId, OnCollectHandler>> globalHandlers;

    HandlerId RegisterHandler(OnCollectHandler handler);
    HandlerId RegisterHandler(const std::string& pickupType, OnCollectHandler handler);
    void DeregisterHandler(HandlerId handler);
    void DeregisterHandler(const std::string& pickupType, HandlerId handler);
    PickupInfo& GetInfo(const std::string& pickupName);

    // Dispatches one collection. The lists are walked as they stood when
    // the dispatch began: a handler that registers or removes handlers
    // changes the next dispatch, not this one.
    void Collect(Pickup& pickup, engine::GameObject* context);

    void Awake() override;
    void OnDestroy() override;

private:
    HandlerId lastId_ = 0;
};

} // namespace korvan
