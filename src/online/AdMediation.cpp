/*
 * Runs rewarded video ads through the mediation SDK, with one request pending at a time.
 * ShowRewardedVideo stores the caller's two callbacks and starts a display timer; SDK events or
 * timers then settle the request through DeliverClosed and DeliverReward. Each of these empties
 * its callback before calling it, so a callback runs at most once. Delayed work carries the
 * request number it was started for, so that it cannot settle a newer request.
 */
#include "online/AdMediation.h"

#include "core/Global.h"
#include "engine/scene/Task.h"
#include "online/AgeEntry.h"
#include "online/Analytics.h"
#include "online/InterstitialAd.h"
#include "platform/AdMediationSdk.h"

namespace korvan {

using Sdk = platform::AdMediationSdk;

std::string AdMediation::mediationSdkKey;
std::string AdMediation::networkAppKey;
std::string AdMediation::rewardedAdUnitId;
AdMediation::RewardCallback AdMediation::rewardVideoResultCallback;
AdMediation::ClosedCallback AdMediation::rewardVideoClosedCallback;
bool AdMediation::bShouldTimeOut = false;
int AdMediation::requestId = 0;
bool AdMediation::bNetworkStarted = false;
int AdMediation::_rewardAmount = 0;
std::string AdMediation::_rewardName;
std::string AdMediation::_placementName;
AdMediation::Observer AdMediation::OnTryShowVideo;
AdMediation::Observer AdMediation::OnDidStartVideo;
AdMediation::Observer AdMediation::OnDidFinishVideo;

void AdMediation::Start()
{
    _Init();
}

void AdMediation::Update()
{
    Sdk::DispatchEvents();
}

void AdMediation::_Init()
{
    if (!bNetworkStarted) {
        // An age already known is applied below, before the SDK is initialized; the callback
        // applies one entered by the player. An age of 0 or less sets no restriction flag here.
        const int age = AgeEntry::GetPlayerAge(
            [](int entered) { Sdk::SetIsAgeRestrictedUser(entered < AGE_RESTRICTED_BELOW); });
        if (age > 0)
            Sdk::SetIsAgeRestrictedUser(age < AGE_RESTRICTED_BELOW);
        Sdk::SetSdkKey(mediationSdkKey);
        Sdk::SetNetworkAppKey(networkAppKey);
        // Both sets of handlers are registered before Initialize, because its completion callback
        // starts loading ads, and their results need a receiver.
        InterstitialAd::CallbacksSetup();
        SetupCallbacks();
        Sdk::Initialize([] {
            InterstitialAd::LoadAd();
            _LoadAd();
        });
    }
    bNetworkStarted = true;
}

void AdMediation::SetupCallbacks()
{
    Sdk::Handlers handlers;
    handlers.loadFailed = [](const std::string&, int) {
        Global::After(engine::WaitSeconds(LOAD_RETRY_SECONDS), [] { _LoadAd(); });
    };
    // Loads a replacement but leaves the request pending. bShouldTimeOut is still set if the ad
    // was never displayed, so the display timer settles it with no reward.
    handlers.displayFailed = [](const std::string&, int) { _LoadAd(); };
    handlers.displayed = [](const std::string&) {
        bShouldTimeOut = false;
        if (OnDidStartVideo)
            OnDidStartVideo(_placementName);
    };
    handlers.hidden = [](const std::string&) { OnHidden(); };
    handlers.rewardReceived = [](const std::string&, const std::string&, int) {
        // A reward that comes after its show was settled pays nothing, so it
        // is not reported as paid either.
        if (!rewardVideoResultCallback)
            return;
        // The result text and placement are copied before the reward is delivered, since the
        // caller's callback may start another show and overwrite the static fields.
        const std::string result =
            std::string(MEDIATION_TAG) + "Reward" + _rewardName + std::to_string(_rewardAmount);
        const std::string placement = _placementName;
        DeliverReward(_rewardName, _rewardAmount);
        Analytics::AdvertisingEvent("rewardVideo", result);
        Analytics::RewardAdSuccess(placement);
    };
    Sdk::SetRewardedHandlers(std::move(handlers));
}

void AdMediation::_LoadAd()
{
    if (!rewardedAdUnitId.empty())
        Sdk::LoadRewardedAd(rewardedAdUnitId);
}

bool AdMediation::IsRewardedVideoAvailable()
{
    return !rewardedAdUnitId.empty() && Sdk::IsRewardedAdReady(rewardedAdUnitId);
}

int AdMediation::GetRewardAmount(const std::string& placement, int expected)
{
    (void)placement;
    return expected;
}

void AdMediation::ShowRewardedVideo(RewardCallback onReward, ClosedCallback onClosed, const std::string& placement,
                                    const std::string& rewardName, int rewardAmount)
{
    // A request still pending is told it was cancelled, so its caller gets
    // its screen back, before this one takes the callbacks.
    if (rewardVideoResultCallback || rewardVideoClosedCallback) {
        DeliverClosed();
        DeliverReward(CANCELLED, 0);
    }
    // A new number makes older timers stale: when request 1's timer fires during request 2, the
    // numbers differ and it does nothing.
    const int request = ++requestId;
    rewardVideoResultCallback = std::move(onReward);
    rewardVideoClosedCallback = std::move(onClosed);
    _rewardAmount = rewardAmount;
    _rewardName = rewardName;
    _placementName = placement;
    if (OnTryShowVideo)
        OnTryShowVideo(placement);
    // Set before the show call so that a displayed event can clear it. If no ad is ready, nothing
    // is shown and the timer ends the request, so the caller still gets both callbacks.
    bShouldTimeOut = true;
    Global::After(engine::WaitRealSeconds(DISPLAY_TIMEOUT_SECONDS), [request] { OnDisplayTimeOut(request); });
    if (IsRewardedVideoAvailable())
        Sdk::ShowRewardedAd(rewardedAdUnitId, placement);
}

void AdMediation::OnHidden()
{
    _LoadAd();
    DeliverClosed();
    // An empty callback here means the reward has already been paid. Otherwise the reward event
    // may still follow the closing of the ad, so it gets a grace period before the caller is told
    // there is none.
    if (!rewardVideoResultCallback)
        return;
    const int request = requestId;
    Global::After(engine::WaitRealSeconds(REWARD_WAIT_SECONDS), [request] {
        // A show started during the wait has its own callback, which this older timer must not
        // settle.
        if (request != requestId)
            return;
        if (rewardVideoResultCallback) {
            DeliverReward(NO_REWARD, 0);
            Analytics::AdvertisingEvent("rewardVideo", std::string(MEDIATION_TAG) + NO_REWARD);
        } else if (OnDidFinishVideo) {
            OnDidFinishVideo(_placementName);
        }
    });
}

void AdMediation::OnDisplayTimeOut(int request)
{
    // Does nothing once the ad was displayed, since that cleared the flag; from then on OnHidden
    // takes care of the ending.
    if (request != requestId || !bShouldTimeOut)
        return;
    bShouldTimeOut = false;
    DeliverClosed();
    if (rewardVideoResultCallback) {
        DeliverReward(NO_REWARD, 0);
        Analytics::AdvertisingEvent("rewardVideo", std::string(TIMEOUT_TAG) + NO_REWARD);
    }
}

// Takes the name by value because callers pass _rewardName, which a callback that starts a new
// show would overwrite while still using it.
void AdMediation::DeliverReward(std::string name, int amount)
{
    RewardCallback callback = std::move(rewardVideoResultCallback);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly. This
    // happens before the call, so a show started inside the callback finds no old reward pending
    // and its own callback is not erased.
    rewardVideoResultCallback = nullptr;
    if (callback)
        callback(name, amount);
}

void AdMediation::DeliverClosed()
{
    ClosedCallback callback = std::move(rewardVideoClosedCallback);
    rewardVideoClosedCallback = nullptr;
    if (callback)
        callback();
}

void AdMediation::ResetForTesting()
{
    mediationSdkKey.clear();
    networkAppKey.clear();
    rewardedAdUnitId.clear();
    rewardVideoResultCallback = nullptr;
    rewardVideoClosedCallback = nullptr;
    bShouldTimeOut = false;
    bNetworkStarted = false;
    // Numbering restarts here, so timers from before the reset could match a new request's number;
    // they need to be gone before another show begins.
    requestId = 0;
    _rewardAmount = 0;
    _rewardName.clear();
    _placementName.clear();
    OnTryShowVideo = nullptr;
    OnDidStartVideo = nullptr;
    OnDidFinishVideo = nullptr;
    Sdk::Reset();
}

} // namespace korvan
