#pragma once

#include <cstdint>
#include <string>

namespace korvan {

// One of the player's ranks (MissionsSystem::Rank): reached when the
// statistic stat_ stands at value_ or more.
struct MissionsRank {
    std::string id_;
    std::string title_;
    std::string desc_;
    std::string stat_;
    int64_t value_ = 0;
    // Reward kind and quantity paid on reaching the rank.
    std::string rewardId_;
    int64_t qty_ = 0;
    std::string image_;
    // Factor for missions that give one scaled "reward".
    double multiplier = 1.0;
};

} // namespace korvan
