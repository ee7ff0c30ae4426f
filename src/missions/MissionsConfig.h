#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Clock.h"
#include "missions/ConfigVersion.h"
#include "missions/MissionsAchievementSet.h"
#include "missions/MissionsRank.h"
#include "missions/MissionsReward.h"
#include "missions/MissionsRewardSet.h"

namespace korvan {

// The mission configuration in force (MissionsSystem::Config), read from one
// JSON document: ranks, reward kinds, reward sets, mission sets and the
// declared statistics, with the document's publication date and the app
// versions it accepts.
//
// A document is read whole or not at all: a value of the wrong type (a real
// number where an integer is required, an unknown enumeration name, a text
// where a list is required, a reward set without "id" or "rewards", a
// condition without a goal) refuses the document and leaves the
// configuration as it was. Records are never changed after reading; they
// are shared, so whoever holds one keeps it valid after a swap.
class MissionsConfig {
public:
    // Absent lists are "not used"; an empty reward-set list still counts as using reward sets.
    std::optional<std::vector<std::shared_ptr<const MissionsRank>>> ranks_;
    std::optional<std::vector<MissionsReward>> rewards_;
    std::optional<std::vector<std::shared_ptr<const MissionsRewardSet>>> rewardSets;
    std::vector<std::shared_ptr<const MissionsAchievementSet>> achSets_;
    std::vector<std::string> stats_;
    engine::UtcDateTime lastUpdated_ = MissionsDate::Earliest();
    std::optional<ConfigVersion> minimumVersion;
    std::optional<ConfigVersion> maximumVersion;
    // The document text exactly as read (only when it was accepted).
    std::string rawJson;
    // Why the last Setup refused its document (empty after a success).
    std::string lastError;

    bool usingRanks() const { return ranks_ && !ranks_->empty(); }
    bool usingRewards() const { return rewards_ && !rewards_->empty(); }
    bool usingRewardSets() const { return rewardSets.has_value(); }
    bool hasAchievementSets() const { return true; }

    // Parses and reads the text; false (and nothing changed) when it is not a
    // JSON object or holds a value of the wrong type.
    bool Setup(std::string_view jsonstring);
    bool Setup(const std::string& jsonstring) { return Setup(std::string_view(jsonstring)); }
    bool Setup(const char* jsonstring) { return Setup(std::string_view(jsonstring ? jsonstring : "")); }
    // Reads the object's keys in the order "ranks", "rewards", "rewardSets",
    // "achSets", "stats", "updated", "minimum-version", "maximum-version";
    // false (and nothing changed) for a value of the wrong type.
    bool Setup(const nlohmann::json& map);

    // The text equals the accepted document's text byte for byte.
    bool JsonStringMatches(std::string_view text) const;

    // Whether a newly read document may replace the current one: strictly
    // newer than it, and the app's version strictly inside the document's
    // version range (a bound that is absent does not limit; an app version
    // that does not parse is outside any bound).
    static bool AcceptsReplacement(const MissionsConfig* current, const MissionsConfig& candidate,
                                   std::string_view appVersion);

    std::shared_ptr<const MissionsRewardSet> FindRewardSet(std::string_view id) const;
    std::shared_ptr<const MissionsRank> FirstRank() const;
    bool DeclaresStat(std::string_view name) const;
};

} // namespace korvan
