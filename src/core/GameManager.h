#pragma once

#include <cstdint>
#include <functional>

#include "engine/base/Clock.h"
#include "engine/base/Event.h"
#include "engine/scene/Component.h"

namespace korvan {

// The run state machine of the game scene, one per game scene (it registers
// itself as `instance` while it exists), and the start-up load of the
// player data that every scene relies on.
class GameManager : public engine::Component {
public:
    // The game scene's run state machine; nullptr outside a game scene.
    static GameManager* instance;

    // The player has just started playing for the first time: the first
    // interstitial follows the first-time pacing.
    static bool firstTimePlayerAds;

    // The remote version check named this version blacklisted: the home
    // screen shows its lock-out cover.
    static inline bool gameVersionLocked = false;

    // The start animatic has played: the splash, after its start-up steps,
    // takes the player straight into a run instead of the front end, and
    // clears it.
    static inline bool bSkipToGame = false;

    // Analytics reports of the start-up load. Empty until the online
    // services install them; an empty hook reports nothing.
    static std::function<void()> analyticsLogOnline;
    static std::function<void(engine::UtcDateTime creationDate, int32_t totalCoins)> analyticsLogStartup;

    // Loads the player data once per process: reads the save (with its
    // temporary and backup copies), and when there was none writes the new
    // save at once and marks the player first-time for ad pacing; then
    // reports the start to analytics. Later calls do nothing.
    static void LoadGameData();

    // The player's total coins or keys changed (the counters listen).
    static inline engine::Event<int32_t> onCollectCoin;
    static inline engine::Event<int32_t> onCollectKey;
    // The application went to (true) or came back from (false) the
    // background while a game scene ran.
    static inline engine::Event<bool> onApplicationPause;
    // Raise the events above with the totals of the player data.
    static void RefreshCoins();
    static void RefreshKeys();
    // Holds back the next interstitial (after a rewarded video paid out);
    // the ad pacing installs the hook, unset it does nothing.
    static inline std::function<void()> delayInterstitialAd;
    static void DelayInterstitialAd()
    {
        if (delayInterstitialAd)
            delayInterstitialAd();
    }

    void Awake() override;
    void OnDestroy() override;
};

} // namespace korvan
