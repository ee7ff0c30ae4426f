#pragma once

#include <vector>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Projector;
}

namespace korvan {

class IUngroundable;

// A blob shadow under a course object that goes away once the object is
// knocked off the ground, and shows again when the pooled object is reused.
class ProjectorShadow : public engine::Component {
public:
    engine::Projector* projector = nullptr;
    bool isUnshadowed = false;

    void RemoveShadow();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override { isUnshadowed = false; }
    void OnDestroy() override;

private:
    struct Subscription {
        engine::Ref<engine::Component> owner;
        IUngroundable* source = nullptr;
        engine::EventToken token = 0;
    };
    std::vector<Subscription> subscriptions_;
};

} // namespace korvan
