#pragma once

#include <map>
#include <string>
#include <string_view>

namespace korvan {

// What a session met, counted by name for whoever follows it: the headless
// game prints the tally when the session ends ("grinds", "pickups.coin",
// "pedestrians", "screens.Missions", ...). Names are lower-case words joined
// by '-', with '.' before a kind. Main thread only.
class SessionTally {
public:
    // Adds n (default one) to the named count.
    static void Add(std::string_view name, long n = 1);
    // The named count, 0 when nothing was added under it.
    static long Count(std::string_view name);
    // Every count, by name.
    static const std::map<std::string, long, std::less<>>& All();
    // "name=N name=N ..." in name order; empty when nothing was counted.
    static std::string ToString();
    static void Clear();

    // A type or kind name as a tally word: "HamsterBall" -> "hamster-ball",
    // "Coin" -> "coin", "crasheffect" stays.
    static std::string Word(std::string_view name);
};

} // namespace korvan
