#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace korvan {

// The common spinner of the course's pickups: each frame every listed node
// turns about its own up axis by `rate` degrees per second of game time.
// The list only grows; nodes that are gone are skipped.
class PickupGlobalRotator : public engine::Component {
public:
    static PickupGlobalRotator* instance;

    std::vector<engine::Ref<engine::Transform>> xForms;
    float rate = 90.0f;

    static void RegisterFields(engine::ComponentFields<PickupGlobalRotator>& f)
    {
        f.Field("rate", &PickupGlobalRotator::rate);
    }

    void Add(engine::Transform* node) { xForms.emplace_back(node); }

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
};

} // namespace korvan
