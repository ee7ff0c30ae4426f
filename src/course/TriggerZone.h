#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Event.h"
#include "engine/base/LayerMask.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class GameObject;
}

namespace korvan {

// A trigger volume that counts the bodies inside it on chosen layers (a
// body with several colliders counts once) and raises events on entering,
// leaving, first occupation and vacancy, optionally after a delay of game
// time, also sending named messages to the object that caused the change.
// The first occupant raises occupied before enter, the last leaver exit
// before vacant. Switching the zone off drops pending calls and forgets who
// is inside, without events.
class TriggerZone : public engine::Component {
public:
    engine::LayerMask detectionLayer{-1};
    std::map<engine::GameObject*, int> detectedEntities;
    engine::Event<> onEnter;
    engine::Event<> onExit;
    engine::Event<> onOccupied;
    engine::Event<> onVacant;
    engine::Event<> onReset;
    float delay = 0.0f;
    std::vector<std::string> onEnterMessages;
    std::vector<std::string> onExitMessages;
    std::vector<std::string> onOccupiedMessages;
    std::vector<std::string> onVacantMessages;
    // When set, the messages go to this object instead of the one that
    // caused the change (a prop that bursts as the rider enters it).
    engine::Ref<engine::GameObject> messageTarget;

    static void RegisterFields(engine::ComponentFields<TriggerZone>& f)
    {
        f.Field("detectionLayer", &TriggerZone::detectionLayer);
        f.Field("delay", &TriggerZone::delay);
        f.Field("onEnterMessages", &TriggerZone::onEnterMessages);
        f.Field("onExitMessages", &TriggerZone::onExitMessages);
        f.Field("onOccupiedMessages", &TriggerZone::onOccupiedMessages);
        f.Field("onVacantMessages", &TriggerZone::onVacantMessages);
        f.Field("messageTarget", &TriggerZone::messageTarget);
        f.Method("Reset", &TriggerZone::Reset);
    }

    bool isOccupied() const { return !detectedEntities.empty(); }

    void Fire(std::function<void()> callback);
    static void BroadcastMessage(engine::GameObject* target, const std::vector<std::string>& messages);
    void Reset() { onReset(); }

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnDisable() override;
};

} // namespace korvan
