#pragma once

#include <functional>
#include <string>

#include "engine/scene/Component.h"

namespace korvan {

// The game's front over the ad mediation SDK for rewarded videos, and the
// owner of the SDK's start-up: a component on the global object (its start
// starts the SDK, its frame delivers the SDK's events), all state static.
// A show hands its caller at most one reward result and one closed notice:
// a video that never starts ends 8 s (real time) after the request with
// ("NoReward", 0), and a reward that has not come 1 s after the video
// closed is ("NoReward", 0). Every request gets its own answer: a request
// made while another is pending settles the pending one first with
// ("Cancelled", 0) and its closed notice, and a time-out or late wait only
// ever ends the request that started it.
class AdMediation : public engine::Component {
public:
    using RewardCallback = std::function<void(const std::string& rewardName, int amount)>;
    using ClosedCallback = std::function<void()>;
    using Observer = std::function<void(const std::string& placement)>;

    // The network tags of the "Ad" results: the house network that serves
    // the videos, and the time-out's.
    static constexpr const char* MEDIATION_TAG = "house";
    static constexpr const char* TIMEOUT_TAG = "timeout";
    static constexpr const char* NO_REWARD = "NoReward";
    static constexpr const char* CANCELLED = "Cancelled";
    static constexpr float DISPLAY_TIMEOUT_SECONDS = 8.0f;
    static constexpr float REWARD_WAIT_SECONDS = 1.0f;
    static constexpr float LOAD_RETRY_SECONDS = 3.0f;
    static constexpr int AGE_RESTRICTED_BELOW = 16;

    static std::string mediationSdkKey;
    static std::string networkAppKey;
    static std::string rewardedAdUnitId;
    static RewardCallback rewardVideoResultCallback;
    static ClosedCallback rewardVideoClosedCallback;
    static bool bShouldTimeOut;
    // The current request's number (each show takes the next one).
    static int requestId;
    static bool bNetworkStarted;
    static int _rewardAmount;
    static std::string _rewardName;
    static std::string _placementName;
    static Observer OnTryShowVideo;
    static Observer OnDidStartVideo;
    static Observer OnDidFinishVideo;

    static void ShowRewardedVideo(RewardCallback onReward, ClosedCallback onClosed, const std::string& placement,
                                  const std::string& rewardName, int rewardAmount);
    static bool IsRewardedVideoAvailable();
    static int GetRewardAmount(const std::string& placement, int expected);
    static void _Init();
    static void _LoadAd();
    static void SetFakeAdProxy(const void* proxy) { (void)proxy; }
    static void SetDefaultFakeAdDelay(float seconds) { (void)seconds; }

    // Back to a fresh process (the SDK's state too).
    static void ResetForTesting();

    void Start() override;
    void Update() override;

private:
    static void SetupCallbacks();
    static void DeliverReward(std::string name, int amount);
    static void DeliverClosed();
    static void OnHidden();
    static void OnDisplayTimeOut(int request);
};

} // namespace korvan
