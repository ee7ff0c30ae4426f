#pragma once

#include <glm/vec3.hpp>

#include "engine/animation/AnimationCurve.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Task.h"

namespace korvan {

// Makes a coin fly to the rider once the rider's coin-collection volume (on
// the coin-magnet layer, enlarged by the magnet powerup) reaches it: the coin
// blends from where it is towards the rider's middle spine, ever faster,
// scaling as it goes, in game time.
class CoinAttractor : public engine::Component {
public:
    static constexpr const char* LAYER_COIN_MAGNET = "PowerupCoinMagnet";
    static int coinMagnetLayer;

    engine::Ref<engine::Transform> target;
    float attractTime = 2.0f;
    glm::vec3 targetLocalScale{1.0f};
    engine::AnimationCurve speedCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    engine::AnimationCurve scaleCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    glm::vec3 startLocalScale{1.0f};
    float attractProgress = 0.0f;
    bool attracting = false;

    static void RegisterFields(engine::ComponentFields<CoinAttractor>& f)
    {
        f.Field("attractTime", &CoinAttractor::attractTime);
        f.Field("targetLocalScale", &CoinAttractor::targetLocalScale);
    }

    // Forgets the looked-up layer (a new layer table).
    static void ResetStatics() { coinMagnetLayer = -1; }

    void OnTriggerEnter(engine::Collider& other) override;
    void OnDisable() override;

private:
    engine::Task Attract();
};

} // namespace korvan
