/*
 * Holds the ad pacing settings as static values that are overwritten in layers: the defaults
 * below, then SetStartupValues, then the remote settings. Setup subscribes to remote refreshes and
 * applies the present values at once. SetStartupValues belongs before Setup, because running it
 * later would overwrite remote values until the next refresh.
 */
#include "online/AdConfiguration.h"

#include "online/CloudSettings.h"

namespace korvan {

bool AdConfiguration::banners = true;
bool AdConfiguration::interstitials = true;
int AdConfiguration::minimumGames = 0;
int AdConfiguration::maximumGames = 0;
int AdConfiguration::maximumGamesFirstTime = 0;
int AdConfiguration::minimumSeconds = 0;
int AdConfiguration::maximumSeconds = 0;
int AdConfiguration::maximumSecondsFirstTime = 0;
bool AdConfiguration::russianAdNetworkAllowed = true;
engine::EventToken AdConfiguration::refreshToken_ = 0;

void AdConfiguration::SetStartupValues()
{
    minimumSeconds = 0;
    maximumSeconds = 90;
    maximumGames = 2;
    maximumGamesFirstTime = 2;
    maximumSecondsFirstTime = 90;
}

void AdConfiguration::Setup()
{
    // Token 0 means not subscribed, so repeated calls add no second listener but still reread the
    // settings.
    if (refreshToken_ == 0)
        refreshToken_ = CloudSettings::onRefresh.Subscribe([] { HandleRemoteUpdate(); });
    HandleRemoteUpdate();
}

void AdConfiguration::HandleRemoteUpdate()
{
    // Each current value is passed as its own fallback. With a start-up maximumSeconds of 90, a
    // remote 120 replaces it, and if the key later disappears, 120 stays, not 90.
    banners = CloudSettings::GetBoolean(BANNERS, banners);
    interstitials = CloudSettings::GetBoolean(INTERSTITIALS, interstitials);
    minimumGames = CloudSettings::GetInt(MINIMUM_GAMES, minimumGames);
    maximumGames = CloudSettings::GetInt(MAXIMUM_GAMES, maximumGames);
    maximumGamesFirstTime = CloudSettings::GetInt(MAXIMUM_GAMES_FIRST_TIME, maximumGamesFirstTime);
    minimumSeconds = CloudSettings::GetInt(MINIMUM_SECONDS, minimumSeconds);
    maximumSeconds = CloudSettings::GetInt(MAXIMUM_SECONDS, maximumSeconds);
    maximumSecondsFirstTime = CloudSettings::GetInt(MAXIMUM_SECONDS_FIRST_TIME, maximumSecondsFirstTime);
    russianAdNetworkAllowed = CloudSettings::GetBoolean(RUSSIAN_AD_NETWORK_ALLOWED, russianAdNetworkAllowed);
}

void AdConfiguration::ResetForTesting()
{
    // Unsubscribe needs the token, so it must run before the token is zeroed.
    if (refreshToken_ != 0)
        CloudSettings::onRefresh.Unsubscribe(refreshToken_);
    refreshToken_ = 0;
    banners = true;
    interstitials = true;
    minimumGames = maximumGames = maximumGamesFirstTime = 0;
    minimumSeconds = maximumSeconds = maximumSecondsFirstTime = 0;
    russianAdNetworkAllowed = true;
}

} // namespace korvan
