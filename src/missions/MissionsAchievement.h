#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "missions/MissionsAchReward.h"
#include "missions/MissionsCondition.h"

namespace korvan {

// One mission (MissionsSystem::Achievement). Its title and description are
// texts or "t9n:" keys and may hold {0} for the goal of the first condition.
struct MissionsAchievement {
    std::string id_;
    std::string title_;
    std::string desc_;
    // All must hold in the same processing.
    std::vector<MissionsCondition> conditions_;
    // Explicit rewards per rank.
    std::vector<MissionsAchReward> rewards_;
    std::string image_;
    // Which goal of each condition's list is in force; nothing changes it.
    int32_t tier_ = 0;

    bool hasRewards() const { return !rewards_.empty(); }

    MissionsAchievement() = default;
    // Conditions point at their mission, so a mission is never copied or moved.
    MissionsAchievement(const MissionsAchievement&) = delete;
    MissionsAchievement& operator=(const MissionsAchievement&) = delete;
};

} // namespace korvan
