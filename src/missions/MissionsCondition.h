#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "missions/MissionsComparison.h"

namespace korvan {

struct MissionsAchievement;

// One condition of a mission (MissionsSystem::Condition): the statistic
// stat_ compared with the goal in force.
struct MissionsCondition {
    std::string stat_;
    MissionsComparison comparison_ = MissionsComparison::Equal;
    // One goal per tier; never empty in a read configuration.
    std::vector<int64_t> value__;
    // The mission the condition belongs to.
    const MissionsAchievement* parent = nullptr;

    // The goal of the parent mission's tier (the last one when the tier is
    // beyond the list; 0 for an empty list).
    int64_t value_() const;
    bool Test(int64_t progress) const { return MissionsCompare(comparison_, progress, value_()); }
    nlohmann::json ToDictionary() const;
};

} // namespace korvan
