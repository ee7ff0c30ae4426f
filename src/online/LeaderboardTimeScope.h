#pragma once

namespace korvan {

// The period of a leaderboard page callers ask for.
enum class LeaderboardTimeScope { Today = 0, Week = 1, AllTime = 2 };

} // namespace korvan
