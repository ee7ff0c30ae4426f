/*
 * Shows the player's coin total, or a held figure while coin fly-ins are under way. The static
 * calls raise events that reach every enabled counter, and a hold freezes a baseline to which
 * landed coins are added. The blinger's start, update and complete events are tracked by fly-in
 * id. ClearHold ends the hold, after which GetValue reads the live total again and the base class
 * eases over any difference.
 */
#include "screens/UICoins.h"

#include "engine/scene/ComponentRegistry.h"

#include "core/GameData.h"
#include "world/CoinBlinger.h"

namespace korvan {

namespace {
const bool UICoinsRegistered = (engine::ComponentRegistry::Register<UICoins>("UICoins"), true);
}

engine::Event<> UICoins::onChange;
engine::Event<bool> UICoins::onWaitForBling;
engine::Event<> UICoins::onReleaseWaitForBling;

void UICoins::WaitForBling(bool autoRelease)
{
    onWaitForBling.Invoke(autoRelease);
}

void UICoins::ReleaseWaitForBling()
{
    onReleaseWaitForBling.Invoke();
}

int32_t UICoins::GetValue()
{
    if (!GameData::IsLoaded())
        return -1;
    if (waitForBling)
        return preBlingCoins + collectedBlingCoins;
    return GameData::GetTotalCoinCount();
}

void UICoins::Updated()
{
    onChange.Invoke();
}

void UICoins::Enabled()
{
    tokens_[0] = CoinBlinger::onBlingStart.Subscribe([this](int id) { OnBlingStart(id); });
    tokens_[1] = CoinBlinger::onBlingUpdate.Subscribe([this](int id, int n) { OnBlingUpdate(id, n); });
    tokens_[2] = CoinBlinger::onBlingComplete.Subscribe([this](int id) { OnBlingComplete(id); });
    tokens_[3] = onWaitForBling.Subscribe([this](bool autoRelease) { OnHold(autoRelease); });
    tokens_[4] = onReleaseWaitForBling.Subscribe([this] { OnRelease(); });
}

void UICoins::Disabled()
{
    CoinBlinger::onBlingStart.Unsubscribe(tokens_[0]);
    CoinBlinger::onBlingUpdate.Unsubscribe(tokens_[1]);
    CoinBlinger::onBlingComplete.Unsubscribe(tokens_[2]);
    onWaitForBling.Unsubscribe(tokens_[3]);
    onReleaseWaitForBling.Unsubscribe(tokens_[4]);
    for (auto& t : tokens_)
        t = 0;
    // Drops a hold that can no longer hear its release, so the next enable reads the live total.
    ClearHold();
}

void UICoins::OnHold(bool autoRelease)
{
    // A repeated hold keeps the first baseline, since coins landed meanwhile are already in
    // collectedBlingCoins.
    if (!waitForBling) {
        waitForBling = true;
        preBlingCoins = GameData::IsLoaded() ? GameData::GetTotalCoinCount() : 0;
    }
    // One manual hold wins over automatic ones: true, then false, then true again stays false
    // until OnRelease or ClearHold.
    autoReleaseBling = autoReleaseBling && autoRelease;
}

void UICoins::OnRelease()
{
    // With fly-ins still pending, the release only arms the automatic path, and the last
    // OnBlingComplete clears the hold.
    autoReleaseBling = true;
    if (pendingBlings <= 0)
        ClearHold();
}

void UICoins::OnBlingStart(int id)
{
    ++pendingBlings;
    blingState[id] = 0;
}

void UICoins::OnBlingUpdate(int id, int collected)
{
    auto it = blingState.find(id);
    if (it == blingState.end())
        return;
    // The event carries a running total per fly-in, so only the growth is added: reports of 2 and
    // then 5 add 2 and 3, and a baseline of 100 shows 102, then 105.
    collectedBlingCoins += collected - it->second;
    it->second = collected;
    SetValueImmediate(preBlingCoins + collectedBlingCoins);
}

void UICoins::OnBlingComplete(int id)
{
    auto it = blingState.find(id);
    if (it == blingState.end())
        return;
    --pendingBlings;
    if (animateChanges)
        Animate(it->second);
    if (autoReleaseBling && pendingBlings <= 0)
        ClearHold();
}

void UICoins::ClearHold()
{
    blingState.clear();
    pendingBlings = 0;
    preBlingCoins = 0;
    collectedBlingCoins = 0;
    autoReleaseBling = true;
    waitForBling = false;
}

} // namespace korvan
