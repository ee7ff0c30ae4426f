#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class GameObject;
class Transform;
} // namespace engine

namespace korvan {

// A perched bird on street furniture: when anything enters its trigger
// volume the bird (its child "Mesh") vanishes and crows take off, one
// (rate-limited) at its single spawn point, or one at each of several
// points at once. It fires once per enable of its section.
class CrowTrigger : public engine::Component {
public:
    std::vector<engine::Ref<engine::Transform>> spawnPoints;
    engine::GameObject* crowMesh = nullptr;
    bool spawned = false;

    static void RegisterFields(engine::ComponentFields<CrowTrigger>& f)
    {
        f.Field("spawnPoints", &CrowTrigger::spawnPoints);
    }

    void Awake() override;
    void OnEnable() override;
    void OnTriggerEnter(engine::Collider& other) override;
    // What a body entering the volume does.
    void Trip();
};

} // namespace korvan
