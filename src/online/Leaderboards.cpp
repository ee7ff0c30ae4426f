/*
 * Sends scores to the platform's leaderboards and fetches pages of them. Reporting and showing
 * take the game's own board name and look up its platform id in GameServicesConfig, while
 * GetScores takes the platform id directly. A fetch runs in two steps, scores and then user
 * profiles, and hands the joined rows to the caller through a Global waiter.
 */
#include "online/Leaderboards.h"

#include <cmath>
#include <map>
#include <memory>

#include "core/Global.h"
#include "engine/base/Log.h"
#include "online/GameServicesConfig.h"
#include "online/GameServicesManager.h"
#include "platform/GameServicesPlatform.h"

namespace korvan {

using platform::GameServicesPlatform;

namespace {

GameServicesPlatform::TimeSpan TimeScopeMap(LeaderboardTimeScope scope)
{
    switch (scope) {
    case LeaderboardTimeScope::Today:
        return GameServicesPlatform::TimeSpan::Daily;
    case LeaderboardTimeScope::Week:
        return GameServicesPlatform::TimeSpan::Weekly;
    // Leaves the switch for the final return, so a value outside the enumerators also maps to
    // AllTime.
    case LeaderboardTimeScope::AllTime:
        break;
    }
    return GameServicesPlatform::TimeSpan::AllTime;
}

} // namespace

void Leaderboards::ReportScore(const std::string& name, int64_t score, bool setAsDefault, Completion done)
{
    const GameServicesConfig::Leaderboard* board = GameServicesConfig::instance().FindLeaderboard(name);
    // An unknown name ends here: nothing is sent and done is not called.
    if (!board)
        return;
    GameServicesPlatform::ReportScore(score, board->platformId, [done = std::move(done)](bool success) {
        if (done)
            done(success);
    });
    // The default board is set whatever the outcome of the report.
    if (setAsDefault)
        GameServicesPlatform::SetDefaultLeaderboard(board->platformId);
}

void Leaderboards::ReportTime(const std::string& name, float seconds, bool setAsDefault, Completion done)
{
    // Scores are whole milliseconds with the fraction cut off: 1.5 s is reported as 1500. The
    // bound below sits just under the int64_t maximum of about 9.22e18, since casting a larger
    // float, an infinity or a NaN is undefined.
    const float milliseconds = seconds * 1000.0f;
    // A time no score can hold is not reported.
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) >= 9.2e18f) {
        engine::Log::Warning("leaderboard " + name + ": time " + std::to_string(seconds) + " s not reported");
        return;
    }
    ReportScore(name, static_cast<int64_t>(milliseconds), setAsDefault, std::move(done));
}

void Leaderboards::Show(const std::string& name)
{
    const GameServicesConfig::Leaderboard* board = GameServicesConfig::instance().FindLeaderboard(name);
    if (!board || !GameServicesManager::UserSignedIn())
        return;
    GameServicesPlatform::ShowLeaderboardUI(board->platformId, GameServicesPlatform::TimeSpan::AllTime, [](int status) {
        // The platform no longer accepts the player's authorization, so signing out brings the
        // game's state in line and tells the SignedInEvent listeners.
        if (status == GameServicesPlatform::STATUS_NOT_AUTHORIZED)
            GameServicesManager::SignOut();
    });
}

void Leaderboards::GetScores(const std::string& platformId, bool friendsOnly, LeaderboardTimeScope scope, int skip,
                             int limit, ScoresCallback done)
{
    (void)skip; // pages always start at the top
    // Filled on a worker thread before the waiter is released; read on the
    // main thread after.
    auto result = std::make_shared<std::optional<std::vector<LeaderboardScore>>>();
    // Every path below has to release this waiter, or done is never called. It receives an empty
    // optional when the fetch failed or the page had no rows.
    Global::Waiter waiter = Global::CreateWaiter([result, done = std::move(done)] {
        if (done)
            done(std::move(*result));
    });
    const auto collection =
        friendsOnly ? GameServicesPlatform::Collection::Social : GameServicesPlatform::Collection::Public;
    GameServicesPlatform::LoadScores(platformId, limit, collection, TimeScopeMap(scope),
                                     [result, waiter](GameServicesPlatform::ScoresResult scores) {
        if (!scores.valid || scores.scores.empty()) {
            Global::ReleaseWaiter(waiter);
            return;
        }
        std::vector<std::string> ids;
        // Score records carry just user ids, so the names need a second request, made with the ids
        // in row order.
        for (const auto& record : scores.scores)
            ids.push_back(record.userId);
        GameServicesPlatform::LoadUsers(ids, [result, waiter, records = std::move(scores.scores)](
                                                 std::vector<GameServicesPlatform::UserProfile> profiles) {
            // Profiles are matched by id rather than by position, so missing or reordered ones do
            // no harm; a row without a profile shows the id as its name.
            std::map<std::string, std::string> names;
            for (const auto& profile : profiles)
                names[profile.id] = profile.userName;
            std::vector<LeaderboardScore> rows;
            for (const auto& record : records) {
                LeaderboardScore row;
                row.rank = record.rank;
                row.value = record.value;
                row.formattedValue = record.formattedValue;
                row.player.id = record.userId;
                const auto it = names.find(record.userId);
                row.player.displayName = it != names.end() ? it->second : record.userId;
                rows.push_back(std::move(row));
            }
            *result = std::move(rows);
            // Released after the rows are stored, because the waiter's callback moves them out of
            // result.
            Global::ReleaseWaiter(waiter);
        });
    });
}

} // namespace korvan
