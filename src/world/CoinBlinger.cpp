/*
 * Shows a gain as a burst of pooled coins and counts their landings. SpawnBling takes coins from
 * the ring, gives each its path and timing, and stores the burst in activeBlings under its id;
 * CompleteBling takes a coin back and moves the shown value on. The coins hold only the id, so a
 * landing for an entry that is gone just hides the coin. Awake must have filled the pool before a
 * burst can show any coin.
 */
#include "world/CoinBlinger.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "world/BlingCoin.h"

namespace korvan {

CoinBlinger* CoinBlinger::instance = nullptr;
engine::Event<int> CoinBlinger::onBlingStart;
engine::Event<int, int> CoinBlinger::onBlingUpdate;
engine::Event<int> CoinBlinger::onBlingComplete;
engine::Hook<void()> CoinBlinger::refreshCoins;
engine::Hook<void()> CoinBlinger::playCollectAnimation;
engine::Hook<glm::vec2(engine::Camera&, const glm::vec3&)> CoinBlinger::worldToBlinger;

void CoinBlinger::ApplyTimings(BlingState& s, int amount)
{
    if (amount == 1) {
        s.coinMoveADuration = 0.25f;
        s.moveASequenceDelay = 0.1f;
        s.coinMoveBDuration = 0.5f;
        s.coinMoveBDelay = 0.0f;
        s.moveBSequenceDelay = 0.15f;
        return;
    }
    s.coinMoveADuration = 0.3f;
    s.moveASequenceDelay = 0.004f;
    // The bounds are inclusive, so 25 coins use a gap of 0.024 between departures, 26 use 0.022
    // and 51 use 0.007.
    if (amount <= 25) {
        s.coinMoveBDuration = 1.155f;
        s.coinMoveBDelay = 0.15f;
        s.moveBSequenceDelay = 0.024f;
    } else if (amount <= 50) {
        s.coinMoveBDuration = 1.155f;
        s.coinMoveBDelay = 0.15f;
        s.moveBSequenceDelay = 0.022f;
    } else {
        s.coinMoveBDuration = 0.99f;
        s.coinMoveBDelay = 0.2f;
        s.moveBSequenceDelay = 0.007f;
    }
}

void CoinBlinger::Awake()
{
    instance = this;
    coins.clear();
    const int count = std::max(0, maxCoins);
    coins.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        engine::GameObject* go = blingCoin ? engine::Instantiate(blingCoin, transform())
                                           : engine::GameObject::Create("BlingCoin", transform());
        go->transform()->SetLocalPosition(glm::vec3(0.0f));
        BlingCoin* coin = go->GetComponent<BlingCoin>();
        if (!coin)
            coin = go->AddComponent<BlingCoin>();
        coin->blinger = this;
        // Pooled coins wait inactive until a burst takes them.
        go->SetActive(false);
        coins.push_back(coin);
    }
    coinIndex = -1;
    coinCount = count;
}

void CoinBlinger::OnDisable()
{
    activeBlings.clear();
}

void CoinBlinger::OnDestroy()
{
    if (instance == this)
        instance = nullptr;
}

BlingCoin* CoinBlinger::GetCoin()
{
    if (coinCount <= 0)
        return nullptr;
    // The index starts at -1, so the first coin is 0; with 101 coins, index 100 is followed by 0.
    // The coin taken longest ago is thus reused first.
    coinIndex = (coinIndex + 1) % coinCount;
    return coins[static_cast<size_t>(coinIndex)];
}

glm::vec2 CoinBlinger::EndPosOffsetScreenSafe(const glm::vec2& start, float r) const
{
    const float h = canvasRectHeight;
    glm::vec2 p = start;
    // Shifts the scatter centre so that a disc of radius r stays inside top and bottom: at height
    // 1080 and r 150, y 1000 becomes 930 and y 20 becomes 170. x is left as it is.
    if (p.y > h * 0.5f) {
        if (p.y + r > h)
            p.y = h - r;
    } else if (p.y - r < 0.0f) {
        p.y += r;
    }
    return p;
}

glm::vec2 CoinBlinger::ConvertPosition(const glm::vec2& worldPoint) const
{
    const glm::vec3 local = transform()->InverseTransformPoint(glm::vec3(worldPoint, 0.0f));
    return glm::vec2(local.x, local.y);
}

void CoinBlinger::SpawnBling(engine::Camera& camera, const glm::vec3& worldPosition, int amount)
{
    glm::vec2 p;
    if (worldToBlinger)
        p = worldToBlinger.Invoke(camera, worldPosition);
    else
        p = glm::vec2(camera.WorldToScreenPoint(worldPosition));
    SpawnBling(p, amount);
}

int CoinBlinger::SpawnBling(const glm::vec2& position, int amount)
{
    if (amount <= 0)
        return -1;
    BlingState state;
    state.id = nextBlingId++;
    state.value = amount;
    ApplyTimings(state, amount);
    // With the default bounds, 20 coins give 60, one coin gives the minimum of 35, and from 50 on
    // the radius is 150.
    const float r = std::clamp(3.0f * static_cast<float>(amount), minRadius, maxRadius);
    if (amount == 1) {
        if (collectSound)
            collectSound->SetClip(singleBurstCollect);
    } else {
        if (burstSound)
            burstSound->Play();
        if (collectSound)
            collectSound->SetClip(multipleBurstCollect);
    }
    // Activated before coins are taken, since a coin under an inactive node would not be active in
    // the scene.
    gameObject()->SetActive(true);
    if (engine::Transform* counter = coinTargetNode.Get()) {
        const glm::vec3 at = counter->position();
        coinTarget = ConvertPosition(glm::vec2(at.x, at.y));
    }

    const double now = engine::Time::UnscaledTimeAsDouble();
    const int shown = std::min(amount, MAX_SHOWN);
    int total = 0;
    for (int i = 0; i < shown; ++i) {
        BlingCoin* coin = GetCoin();
        if (!coin)
            break;
        // A coin still flying for an older burst counts as landed there, or that burst would never
        // reach its total.
        if (coin->blingId != BlingCoin::NO_BLING)
            CompleteBling(*coin);
        coin->Place(position);
        coin->startPosition = position;
        coin->finalPosition = coinTarget;
        glm::vec2 end = EndPosOffsetScreenSafe(position, r);
        if (amount != 1) {
            // A uniform point of the disc of radius r.
            const float angle = engine::Random::Range(0.0f, 6.2831853f);
            // The square root evens out the density; without it the points would crowd at the
            // centre.
            const float d = r * std::sqrt(engine::Random::Value());
            end += glm::vec2(std::cos(angle), std::sin(angle)) * d;
        }
        coin->scatterEnd = end;
        // Starts are staggered: in a burst of 50 the last coin leaves 50 * 0.004 = 0.2 seconds
        // after now.
        coin->moveAStart = now + static_cast<double>(i + 1) * state.moveASequenceDelay;
        coin->moveADuration = state.coinMoveADuration;
        coin->moveBDelay = static_cast<float>(i) * state.moveBSequenceDelay;
        coin->moveBDuration = state.coinMoveBDuration;
        coin->blingId = state.id;
        coin->Reset();
        coin->gameObject()->SetActive(true);
        ++total;
    }
    state.total = total;
    const int id = state.id;
    // Stored before the event, so a handler finds the burst by its id.
    activeBlings[id] = state;
    onBlingStart(id);
    return id;
}

void CoinBlinger::CompleteBling(BlingCoin& coin)
{
    const int id = coin.blingId;
    // Cleared at once, so a coin is counted only once for its burst.
    coin.blingId = BlingCoin::NO_BLING;
    coin.gameObject()->SetActive(false);
    if (id == BlingCoin::NO_BLING)
        return;
    auto it = activeBlings.find(id);
    if (it == activeBlings.end())
        return;
    BlingState& s = it->second;
    s.returned += 1;
    if (s.returned > s.total) {
        activeBlings.erase(it);
        return;
    }
    if (!s.collectedSoundPlayed) {
        s.collectedSoundPlayed = true;
        playCollectAnimation.Invoke();
        if (collectSound)
            collectSound->Play();
    }
    // The share of coins landed scales the full amount: 25 of 50 coins for an amount of 120 show
    // 60.
    const int value = static_cast<int>(static_cast<float>(s.returned) / static_cast<float>(s.total) *
                                       static_cast<float>(s.value));
    const bool done = s.returned == s.total;
    if (done) {
        // The reference s dangles from here on, so value and done are worked out before.
        activeBlings.erase(it);
        refreshCoins.Invoke();
    }
    onBlingUpdate(id, value);
    if (done)
        onBlingComplete(id);
}

} // namespace korvan
