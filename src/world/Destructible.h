#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "core/SoundEffect.h"
#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "rider/IDestructible.h"
#include "ui/IUngroundable.h"

namespace engine {
class Collider;
}

namespace korvan {

class IDestructiblePart;

// An obstacle that bursts into particles, one burst per DestructiblePart
// below it, when the rider, the shield, a thrown body, a pedestrian or a
// vehicle runs into its trigger volume, or when a bomb, the push powerup or
// the shielded board breaks it. A solid one gives way only to the shield,
// a bomb, the push and the shielded board. It switches itself off when
// broken and comes back with its section.
class Destructible : public engine::Component, public IDestructible, public IUngroundable {
public:
    SoundType sfx = SoundType::BreakObject;
    bool solid = true;
    std::vector<IDestructiblePart*> destructibleParts;
    engine::Event<> onExplode;

    static bool setLayers;
    static int korvanLayer;
    static int shieldLayer;
    static int riderLayer;
    static int pedestrianLayer;
    static int vehicleLayer;

    static void RegisterFields(engine::ComponentFields<Destructible>& f)
    {
        f.Field("sfx", &Destructible::sfx);
        f.Field("solid", &Destructible::solid);
    }

    static void ResetStatics() { setLayers = false; }

    engine::Event<>& onUnground() override { return onExplode; }
    bool destroyed() const;

    void Destruct(const glm::vec3& force) override;
    void Destruct(engine::Collider& collider, int layer);

    void Awake() override;
    void OnDisable() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    bool gathered_ = false;
};

} // namespace korvan
