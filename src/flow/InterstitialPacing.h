#pragma once

#include <string>

#include "engine/base/Clock.h"

namespace korvan {

// When a full-screen interstitial may be shown: counted in runs left and in
// foreground time since the last one, with the limits of the ad settings
// (AdConfiguration: start-up values, then the remote settings).
// The state lives for the process (never saved), so every launch starts
// with the first-ad rule. Decide is asked each time a run is left.
class InterstitialPacing {
public:
    // The ad settings' pacing limits (the start-up values by default).
    struct Limits {
        int minimumGames = 0;
        int maximumGames = 2;
        int maximumGamesFirstTime = 2;
        int minimumSeconds = 0;
        int maximumSeconds = 90;
        int maximumSecondsFirstTime = 90;
    };

    // The limits in force, read from and written to the ad settings.
    static Limits limits();
    static void SetLimits(const Limits& limits);
    static int gamesSinceAd;
    static double secondsSinceAd;
    static engine::UtcDateTime lastAdTime;
    static bool firstAd;
    static bool showAdNow;
    // A rewarded video paid out since the last restart.
    static bool delayInterstitial;

    // Back to the state of a fresh process, its clock starting at `now`
    // (the first-time flag is the start-up load's: the save was made new
    // in this process, so the first-time limits apply until the first
    // interstitial).
    static void Reset(engine::UtcDateTime now, bool firstTimePlayer);

    // Counts one more run left at `now` and decides whether an interstitial
    // is due (also kept in showAdNow). Clears delayInterstitial.
    static bool Decide(engine::UtcDateTime now);
    static bool Decide() { return Decide(engine::Clock::UtcNow()); }
    // An interstitial is showing: the counts start again.
    static void AdShown();

    // Time in the background never counts.
    static void OnApplicationPause(bool paused, engine::UtcDateTime now);

    // Sets delayInterstitial (after a rewarded video that paid out).
    static void DelayInterstitialAd() { delayInterstitial = true; }

    // The ad overlay's five lines.
    static std::string DebugText();

private:
    static void AddElapsed(engine::UtcDateTime now);
};

} // namespace korvan
