/*
 * Pulls its object towards the rider's middle spine after a trigger contact. OnTriggerEnter starts
 * one Attract task, and target stays set when the flight ends, so no second one starts until
 * OnDisable clears the state.
 */
#include "world/CoinAttractor.h"

#include <algorithm>

#include "engine/base/LayerMask.h"
#include "engine/base/Time.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/Korvan.h"
#include "rider/Rider.h"

namespace korvan {

int CoinAttractor::coinMagnetLayer = -1;

void CoinAttractor::OnTriggerEnter(engine::Collider& other)
{
    if (target)
        return;
    if (coinMagnetLayer < 0)
        coinMagnetLayer = engine::LayerMask::NameToLayer(LAYER_COIN_MAGNET);
    // While the index stays negative nothing is attracted, and the next contact looks it up again.
    if (coinMagnetLayer < 0 || other.gameObject()->layer() != coinMagnetLayer || attracting)
        return;
    StartTask(Attract());
}

engine::Task CoinAttractor::Attract()
{
    attracting = true;
    startLocalScale = transform()->localScale();
    Korvan* korvan = Korvan::Instance;
    Rider* rider = korvan ? korvan->rider() : nullptr;
    target = rider ? rider->middleSpine : nullptr;
    if (!target) {
        attracting = false;
        co_return;
    }
    while (attractProgress < 1.0f) {
        attractProgress = std::clamp(attractProgress + engine::Time::DeltaTime() / attractTime, 0.0f, 1.0f);
        engine::Transform* t = target.Get();
        if (!t)
            break;
        const glm::vec3 here = transform()->position();
        const float blend = std::clamp(speedCurve.Evaluate(attractProgress), 0.0f, 1.0f);
        // The blend covers a share of what is left, not of the whole path: frames with 0.1 and 0.2
        // leave 0.9 * 0.8 = 0.72 of the distance.
        transform()->SetPosition(here + (t->position() - here) * blend);
        const float s = std::clamp(scaleCurve.Evaluate(attractProgress), 0.0f, 1.0f);
        transform()->SetLocalScale(startLocalScale + (targetLocalScale - startLocalScale) * s);
        co_await engine::NextFrame{};
    }
    attracting = false;
}

void CoinAttractor::OnDisable()
{
    if (!target)
        return;
    StopAllTasks();
    attracting = false;
    target = nullptr;
    attractProgress = 0.0f;
    // A coin enabled again starts at the size it had before the flight.
    transform()->SetLocalScale(startLocalScale);
}

} // namespace korvan
