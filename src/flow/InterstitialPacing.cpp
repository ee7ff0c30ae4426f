/*
 * Counts runs left and foreground seconds in static state and weighs them against limits kept in
 * AdConfiguration. Decide adds the run and the elapsed time, then leaves its answer in showAdNow.
 * The counts restart only through AdShown or Reset, so after a true answer that led to no ad the
 * next Decide goes on counting.
 */
#include "flow/InterstitialPacing.h"

#include <chrono>
#include <cmath>

#include "core/GameManager.h"
#include "online/AdConfiguration.h"

namespace korvan {

int InterstitialPacing::gamesSinceAd = 0;
double InterstitialPacing::secondsSinceAd = 0.0;
// The moment up to which time has been counted, not only that of an ad: AddElapsed and a return
// from the background move it too.
engine::UtcDateTime InterstitialPacing::lastAdTime = engine::Clock::UtcNow();
bool InterstitialPacing::firstAd = true;
bool InterstitialPacing::showAdNow = false;
bool InterstitialPacing::delayInterstitial = false;

InterstitialPacing::Limits InterstitialPacing::limits()
{
    Limits l;
    l.minimumGames = AdConfiguration::minimumGames;
    l.maximumGames = AdConfiguration::maximumGames;
    l.maximumGamesFirstTime = AdConfiguration::maximumGamesFirstTime;
    l.minimumSeconds = AdConfiguration::minimumSeconds;
    l.maximumSeconds = AdConfiguration::maximumSeconds;
    l.maximumSecondsFirstTime = AdConfiguration::maximumSecondsFirstTime;
    return l;
}

void InterstitialPacing::SetLimits(const Limits& l)
{
    AdConfiguration::minimumGames = l.minimumGames;
    AdConfiguration::maximumGames = l.maximumGames;
    AdConfiguration::maximumGamesFirstTime = l.maximumGamesFirstTime;
    AdConfiguration::minimumSeconds = l.minimumSeconds;
    AdConfiguration::maximumSeconds = l.maximumSeconds;
    AdConfiguration::maximumSecondsFirstTime = l.maximumSecondsFirstTime;
}

void InterstitialPacing::Reset(engine::UtcDateTime now, bool firstTimePlayer)
{
    gamesSinceAd = 0;
    secondsSinceAd = 0.0;
    lastAdTime = now;
    firstAd = true;
    GameManager::firstTimePlayerAds = firstTimePlayer;
    showAdNow = false;
    delayInterstitial = false;
}

void InterstitialPacing::AddElapsed(engine::UtcDateTime now)
{
    const auto elapsed = now - lastAdTime;
    // A clock set back adds nothing.
    if (elapsed.count() > 0)
        secondsSinceAd += std::chrono::duration<double>(elapsed).count();
    lastAdTime = now;
}

bool InterstitialPacing::Decide(engine::UtcDateTime now)
{
    gamesSinceAd += 1;
    AddElapsed(now);
    const Limits limits = InterstitialPacing::limits();
    // Reaching either maximum is enough, but both minimums must hold as well. Before the first ad
    // of a player without the first-time flag both maximums stay 0, so the minimums alone decide.
    // Later, with maximums of 2 runs and 90 seconds and minimums of 0, one run and 40 seconds
    // gives false, while one run and 95 seconds or two runs and 40 seconds gives true.
    int games = 0;
    int seconds = 0;
    if (GameManager::firstTimePlayerAds) {
        games = limits.maximumGamesFirstTime;
        seconds = limits.maximumSecondsFirstTime;
    } else if (!firstAd) {
        games = limits.maximumGames;
        seconds = limits.maximumSeconds;
    }
    showAdNow = (gamesSinceAd >= games || secondsSinceAd >= static_cast<double>(seconds)) &&
                secondsSinceAd >= static_cast<double>(limits.minimumSeconds) && gamesSinceAd >= limits.minimumGames;
    delayInterstitial = false;
    return showAdNow;
}

void InterstitialPacing::AdShown()
{
    gamesSinceAd = 0;
    secondsSinceAd = 0.0;
    // Ends both opening cases, so the next Decide uses the ordinary maximums.
    firstAd = false;
    GameManager::firstTimePlayerAds = false;
    showAdNow = false;
}

void InterstitialPacing::OnApplicationPause(bool paused, engine::UtcDateTime now)
{
    // Going to the background banks the time played so far; coming back only moves the mark, which
    // drops the time away.
    if (paused)
        AddElapsed(now);
    else
        lastAdTime = now;
}

std::string InterstitialPacing::DebugText()
{
    const Limits limits = InterstitialPacing::limits();
    // 3725.8 seconds becomes 3725 and prints as m2::s5.
    const long long whole = static_cast<long long>(std::floor(secondsSinceAd));
    return "runs = " + std::to_string(limits.maximumGames) + "(" + std::to_string(limits.maximumGamesFirstTime) +
           ")\n" + "gamesSinceAd = " + std::to_string(gamesSinceAd) + "\n" + "time = " +
           std::to_string(limits.maximumSeconds) + "(" + std::to_string(limits.maximumSecondsFirstTime) + ")\n" +
           // The minutes and seconds components (an hour and more shows only
           // its minutes past the hour).
           "timeSinceAd = m" + std::to_string((whole / 60) % 60) + "::s" + std::to_string(whole % 60) + "\n" +
           "showAdNow = " + (showAdNow ? "True" : "False");
}

} // namespace korvan
