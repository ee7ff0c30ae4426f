#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "online/LeaderboardScore.h"
#include "online/LeaderboardTimeScope.h"

namespace korvan {

// Scores to the game-services platform's leaderboards by logical name
// (GameServicesConfig maps them to the platform's ids), the platform's
// leaderboard screen, and pages of top scores. A name the table lacks is
// dropped without notice.
class Leaderboards {
public:
    using Completion = std::function<void(bool success)>;
    using ScoresCallback = std::function<void(std::optional<std::vector<LeaderboardScore>>)>;

    // Reports a score; `done` (when given) hears the platform's answer. As
    // default, the leaderboard is the one the platform's screen opens on.
    static void ReportScore(const std::string& name, int64_t score, bool setAsDefault, Completion done = {});
    // A time reported as milliseconds.
    static void ReportTime(const std::string& name, float seconds, bool setAsDefault, Completion done = {});
    // Opens the platform's all-time screen of the leaderboard for a
    // signed-in player; a player no longer authorised is signed out.
    static void Show(const std::string& name);
    // The top `limit` scores of a platform leaderboard id (not a logical
    // name), in the platform's order; the callback runs on the main thread
    // with none when the fetch failed or found no scores.
    static void GetScores(const std::string& platformId, bool friendsOnly, LeaderboardTimeScope scope, int skip,
                          int limit, ScoresCallback done);
};

} // namespace korvan
