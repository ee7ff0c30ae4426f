#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace korvan {

// One reward line of a mission or a reward set (MissionsSystem::AchReward):
// qty_ of the reward kind rewardId_, paid when the player holds rankId_.
struct MissionsAchReward {
    std::string rankId_;
    std::string rewardId_;
    int64_t qty_ = 0;

    nlohmann::json ToDictionary() const
    {
        return nlohmann::json{{"rankId", rankId_}, {"rewardId", rewardId_}, {"qty", qty_}};
    }
    bool operator==(const MissionsAchReward&) const = default;
};

} // namespace korvan
