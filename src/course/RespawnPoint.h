#pragma once

#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class Transform;
}

namespace korvan {

// A marker inside a section: once the player's pelvis has passed it (z at
// or beyond the marker's) within xRange to either side, it becomes the last
// passed marker, where a revive puts the rider back. Taken once per use: a
// disabled marker (its section recycled) works again when reused.
class RespawnPoint : public engine::Component {
public:
    // The last passed marker, or the run's start transform; none at first.
    static engine::Ref<engine::Transform> lastTransform;
    // The player rider's pelvis, installed by the rider; none without a player.
    static engine::Hook<engine::Transform*()> playerPelvis;

    float xRange = 30.0f;
    bool wasPast = false;

    static void RegisterFields(engine::ComponentFields<RespawnPoint>& f)
    {
        f.Field("xRange", &RespawnPoint::xRange);
    }

    static void ResetRespawn(engine::Transform* defaultPosition);

    void Update() override;
    void OnDisable() override;
};

} // namespace korvan
