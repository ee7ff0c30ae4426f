#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class GameObject;
}

namespace korvan {

// Switches groups of objects on and off once when something arrives: any
// collider on the "Korvan" or "Rider" layers, or any collider that is not a
// kinematic body. Enabling it (with resetOnEnable) puts the groups back.
class TriggerEnable : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> objectsToEnable;
    std::vector<engine::Ref<engine::GameObject>> objectsToDisable;
    bool resetOnEnable = true;
    bool triggered = false;

    static bool setLayers;
    static int korvanLayer;
    static int riderLayer;

    static void RegisterFields(engine::ComponentFields<TriggerEnable>& f)
    {
        f.Field("objectsToEnable", &TriggerEnable::objectsToEnable);
        f.Field("objectsToDisable", &TriggerEnable::objectsToDisable);
        f.Field("resetOnEnable", &TriggerEnable::resetOnEnable);
    }

    void Awake() override;
    void OnEnable() override;
    void OnTriggerEnter(engine::Collider& other) override;
};

} // namespace korvan
