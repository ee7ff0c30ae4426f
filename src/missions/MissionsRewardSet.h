#pragma once

#include <string>
#include <vector>

#include "missions/MissionsAchReward.h"

namespace korvan {

// A bonus tied to finishing the assigned missions (MissionsSystem::RewardSet).
struct MissionsRewardSet {
    std::string id;
    std::vector<MissionsAchReward> rewards;
};

} // namespace korvan
