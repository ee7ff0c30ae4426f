#pragma once

#include <cstdint>
#include <string>

namespace korvan {

// One row of a fetched leaderboard page.
struct LeaderboardScore {
    struct Player {
        std::string id;          // the platform's user id
        std::string alias;       // not filled
        std::string displayName; // the user's name, or the id when no profile came back
    };

    Player player;
    int64_t rank = 0;
    int64_t context = 0; // not filled
    int64_t value = 0;
    std::string formattedValue;
};

} // namespace korvan
