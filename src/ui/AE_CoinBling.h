#pragma once

#include <glm/vec2.hpp>

#include "engine/base/Hook.h"
#include "core/SessionTally.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace korvan {

// An animation event target: BlingCoins starts a coin fly-in of `reward`
// coins from `blingPos`. The coin fly-in installs `spawnBling`, which takes
// the start as a 2D world point, converts it into the coin canvas's space
// and spawns the coins.
class AE_CoinBling : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<AE_CoinBling>& f)
    {
        f.Field("blingPos", &AE_CoinBling::blingPos);
        f.Field("reward", &AE_CoinBling::reward);
        f.Method("BlingCoins", &AE_CoinBling::BlingCoins);
        f.Method("PresetCoins", &AE_CoinBling::PresetCoins);
    }

    static engine::Hook<void(glm::vec2 worldPoint, int reward)> spawnBling;

    engine::Ref<engine::Transform> blingPos;
    int reward = 20;

    void BlingCoins()
    {
        SessionTally::Add("animation-events.coin-bling");
        if (reward <= 0 || !blingPos)
            return;
        glm::vec3 p = blingPos->position();
        spawnBling.Invoke(glm::vec2(p.x, p.y), reward);
    }
    void PresetCoins() {}
};

} // namespace korvan
