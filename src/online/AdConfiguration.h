#pragma once

#include "engine/base/Event.h"

namespace korvan {

// The interstitial pacing settings: class defaults, the start-up values the
// global object sets, and the remote settings' values on every refresh (a
// key the remote settings do not hold keeps the current value).
class AdConfiguration {
public:
    static constexpr const char* BANNERS = "ads-banners";
    static constexpr const char* INTERSTITIALS = "ads-interstitials";
    static constexpr const char* MINIMUM_GAMES = "ads-minimum_games";
    static constexpr const char* MAXIMUM_GAMES = "ads-maximum_games";
    static constexpr const char* MAXIMUM_GAMES_FIRST_TIME = "ads-maximum_games_first_time";
    static constexpr const char* MINIMUM_SECONDS = "ads-minimum_seconds";
    static constexpr const char* MAXIMUM_SECONDS = "ads-maximum_seconds";
    static constexpr const char* MAXIMUM_SECONDS_FIRST_TIME = "ads-maximum_seconds_first_time";
    static constexpr const char* RUSSIAN_AD_NETWORK_ALLOWED = "ads-russian_ad_network_allowed";

    static bool banners;
    static bool interstitials;
    static int minimumGames;
    static int maximumGames;
    static int maximumGamesFirstTime;
    static int minimumSeconds;
    static int maximumSeconds;
    static int maximumSecondsFirstTime;
    static bool russianAdNetworkAllowed;

    // The start-up values (minimumGames keeps its default).
    static void SetStartupValues();
    // Listens to the remote settings' refresh and applies them at once.
    static void Setup();
    // Reads the nine keys in order, each defaulting to the current value.
    static void HandleRemoteUpdate();
    static void Refresh() {}

    // Back to the class defaults, no longer listening.
    static void ResetForTesting();

private:
    static engine::EventToken refreshToken_;
};

} // namespace korvan
