/*
 * Answers the game-over screen's questions and requests by passing them to the replay manager, the
 * run's state machine, the missions, the game services and analytics, most of which are reached
 * through statics. The class keeps no state of its own, so each answer reflects the moment of the
 * call. Where a replay, run, overlay or theme is absent, the queries fall back to an empty or
 * neutral value. Store requests are answered at once with no product, and event text is parsed
 * back into typed analytics calls.
 */
#include "flow/RunGameOverServices.h"

#include <charconv>
#include <map>
#include <string_view>

#include "core/GameData.h"
#include "flow/RunScreens.h"
#include "flow/RunStateMachine.h"
#include "course/KorvanThemeInfo.h"
#include "course/ThemeInfo.h"
#include "engine/base/Log.h"
#include "missions/MissionsSystem.h"
#include "online/Analytics.h"
#include "online/GameServicesManager.h"
#include "online/Leaderboards.h"
#include "replay/KorvanReplay.h"
#include "replay/KorvanReplayManager.h"
#include "screens/MissionUpdatesScreen.h"

namespace korvan {

bool RunGameOverServices::PlayingReplay() const
{
    return KorvanReplayManager::PlayingReplay();
}

bool RunGameOverServices::ChallengingReplay() const
{
    return KorvanReplayManager::ChallengingReplay();
}

std::optional<float> RunGameOverServices::CurrentReplayDistance() const
{
    const KorvanReplay* replay = KorvanReplayManager::currentReplay();
    // An empty optional means there is no replay, which the caller can tell apart from a replay of
    // distance 0.
    return replay ? std::optional<float>(replay->distance) : std::nullopt;
}

std::optional<float> RunGameOverServices::GhostReplayDistance() const
{
    const KorvanReplay* replay = KorvanReplayManager::ghostReplay();
    return replay ? std::optional<float>(replay->distance) : std::nullopt;
}

std::string RunGameOverServices::GhostReplayName() const
{
    const KorvanReplay* replay = KorvanReplayManager::ghostReplay();
    // The name has a default instead of an empty optional, so the screen has a text to show
    // without a ghost.
    return replay ? replay->name : std::string(KorvanReplay::DefaultGhostName);
}

bool RunGameOverServices::CurrentReplayWasDownloaded() const
{
    const KorvanReplay* replay = KorvanReplayManager::currentReplay();
    return replay && replay->WasDownloaded;
}

std::optional<std::vector<uint8_t>> RunGameOverServices::CurrentReplayFile()
{
    // The replay manager is told of the game's end before the replay is read and saved, so the
    // order of these two calls matters.
    KorvanReplayManager::NotifyOnGameEnd();
    KorvanReplay* replay = KorvanReplayManager::currentReplay();
    // A replay without frames counts as no file, the same as no replay at all.
    if (!replay || replay->frameCount <= 0)
        return std::nullopt;
    return replay->SaveDataToMemory();
}

void RunGameOverServices::ChallengeThisReplayNext(bool ghost)
{
    KorvanReplayManager* manager = KorvanReplayManager::instance();
    // The flag picks the recording to race next: the ghost just raced when true, the current run's
    // when false.
    KorvanReplayManager::ChallengeThisReplayNext(ghost ? manager->ghost : manager->current);
}

void RunGameOverServices::ViewThisReplayNext()
{
    KorvanReplayManager* manager = KorvanReplayManager::instance();
    KorvanReplayManager::ViewThisReplayNext(manager->current);
}

void RunGameOverServices::ShowMissionUpdates(std::function<void()> done)
{
    // The overlay listens from here on; the round's end raises its notices
    // into it, and the results follow when the last popup is closed.
    MissionUpdatesScreen* overlay = RunScreens::instance ? RunScreens::instance->missionUpdates() : nullptr;
    // With an overlay, done is handed over and called later; without one it is called below before
    // this method returns. The caller must cope with both, and must not run the next step itself.
    if (overlay) {
        overlay->Show(std::move(done));
        return;
    }
    if (done)
        done();
}

void RunGameOverServices::EndRound()
{
    MissionsSystem::EndRound();
}

float RunGameOverServices::startingBestDistance() const
{
    const RunStateMachine* run = RunStateMachine::instance;
    // Outside a run the best is 0, so any positive distance would count as beating it.
    return run ? run->startingBestDistance() : 0.0f;
}

bool RunGameOverServices::boardHasShield() const
{
    // The run's board carries no power-up of its own (special boards are
    // not loaded into a run yet).
    return false;
}

void RunGameOverServices::SetRestartedLevel(bool restarted)
{
    // The flag is static on the state machine, so it can be set without a live run and outlasts
    // the one that ends.
    RunStateMachine::restartedLevel = restarted;
}

std::string RunGameOverServices::themeName() const
{
    // Analytics names the theme by its display name.
    const ThemeInfo* theme = ThemeInfo::current();
    // The cast gives null for a null theme as well as for one of another type. Both, and an empty
    // display name, fall through to the plain name, or to an empty string without a theme.
    if (const auto* korvanTheme = dynamic_cast<const KorvanThemeInfo*>(theme); korvanTheme && !korvanTheme->themeUIname.empty())
        return korvanTheme->themeUIname;
    return theme ? theme->name : std::string();
}

bool RunGameOverServices::UserSignedIn() const
{
    return GameServicesManager::UserSignedIn();
}

bool RunGameOverServices::UserSignInComplete() const
{
    // Separate from UserSignedIn: this reads the flag for the sign-in having completed, the other
    // asks whether the player is signed in.
    return GameServicesManager::UserSignInComplete;
}

void RunGameOverServices::SignIn()
{
    GameServicesManager::SignIn();
}

std::function<void()> RunGameOverServices::SubscribeSignedIn(std::function<void(bool)> listener)
{
    // The returned function holds only the token and is the caller's sole means to unsubscribe.
    // Dropping it does not end the subscription, so a listener that refers to the screen must be
    // removed before the screen goes.
    const engine::EventToken token = GameServicesManager::SignedInEvent.Subscribe(std::move(listener));
    return [token] { GameServicesManager::SignedInEvent.Unsubscribe(token); };
}

void RunGameOverServices::ReportScore(const std::string& leaderboard, int64_t score)
{
    // The run's board is the one the leaderboard screen opens on.
    Leaderboards::ReportScore(leaderboard, score, true);
}

void RunGameOverServices::ShowLeaderboard(const std::string& leaderboard)
{
    Leaderboards::Show(leaderboard);
}

void RunGameOverServices::LogEvent(const std::string& name, const std::string& params)
{
    // The screen's "key=value;..." pairs become the analytics operation
    // of that event.
    std::map<std::string, std::string, std::less<>> values;
    // In "type=Ghost;travelled=12.5" the first pair ends at 10, the second runs from 11 to the end
    // at 25, and start becomes 26, which stops the loop. An empty text gives one empty pair, which
    // is ignored.
    for (size_t start = 0; start <= params.size();) {
        size_t end = params.find(';', start);
        if (end == std::string::npos)
            end = params.size();
        const std::string_view pair(params.data() + start, end - start);
        // The first equals sign splits the pair, so "a=b=c" stores "b=c" under "a". A pair without
        // one is dropped, and a repeated key keeps its last value.
        if (const size_t eq = pair.find('='); eq != std::string_view::npos)
            values[std::string(pair.substr(0, eq))] = std::string(pair.substr(eq + 1));
        start = end + 1;
    }
    // A missing key reads as an empty string, so the comparisons below are simply false for it.
    auto value = [&values](std::string_view key) {
        auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    };
    // The replay case must be tested before the general one, which would otherwise report a
    // watched replay as a finished run.
    if (name == "GameOver" && value("type") == "Replay") {
        Analytics::GameReplay(value("theme"));
    } else if (name == "GameOver") {
        float travelled = 0.0f;
        const std::string distance = value("travelled");
        // Parses with a point as the decimal sign whatever the locale, and does not throw. If the
        // text is missing or is no number, travelled stays 0.
        std::from_chars(distance.data(), distance.data() + distance.size(), travelled);
        Analytics::GameOver(travelled, value("type") == "Ghost", value("theme"));
    } else if (name == "GameOverBanner") {
        Analytics::GameOverBanner(value("banner"), value("result") == "Accepted");
    } else {
        engine::Log::Warning("analytics: the game-over screen's event " + name + " is not known");
    }
}

void RunGameOverServices::GetStoreProduct(const std::string& product,
                                          std::function<void(std::optional<std::string> price)> answer)
{
    // No store answers: the product is missing from the answer (the
    // purchase then ends through its time-out).
    engine::Log::Info("store product " + product + " not offered: no store on this platform");
    // The answer arrives before this method returns, so the caller must have its state ready
    // before asking. An empty function is allowed.
    if (answer)
        answer(std::nullopt);
}

void RunGameOverServices::RequestProductPayment(const std::string& product)
{
    engine::Log::Info("payment for " + product + " not requested: no store on this platform");
}

bool RunGameOverServices::ProductGranted(const std::string& product) const
{
    // Only this one product can be granted, and the player data decides it; any other id gives
    // false, even if it was bought.
    return product == "korvan.removeads" && GameData::HasPaidToRemoveAds();
}

int RunGameOverServices::GetRewardAmount(const std::string& placement, int amount) const
{
    (void)placement;
    // The placement does not change the reward: the amount passed in comes back as it is.
    return amount;
}

} // namespace korvan
