#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "missions/MissionsUserStat.h"

namespace korvan {

// The view through which code reads the player's statistics and queues
// changes to them. It holds the statistics map itself, so reads always see
// the current values; changes take effect only when the engine applies its
// queue.
class StatsCollection {
public:
    using StatMap = std::map<std::string, MissionsUserStat, std::less<>>;

    explicit StatsCollection(const StatMap& stats) : stats_(&stats) {}

    // The statistic's value; 0 for a statistic that does not exist.
    int64_t operator[](std::string_view key) const;
    // The value and true, or 0 and false.
    bool TryGetValue(std::string_view key, int64_t& value) const;
    // Queue an Add or a Set change.
    void Add(std::string_view key, int64_t amount) const;
    void Set(std::string_view key, int64_t amount) const;

private:
    const StatMap* stats_;
};

} // namespace korvan
