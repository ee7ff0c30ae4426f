#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace korvan {

// The game's logical leaderboard and achievement names mapped to their ids
// on the game-services platform (and on the other platform the table also
// serves), read once from the packaged resource "config" below the
// resource root:
//   {"achievements": {"<name>": {"platformId": "...", "otherPlatformId": "..."}, ...},
//    "leaderboards": {"<name>": {...}, ...}}
// Each entry's `id` is its position within its section, in document order.
class GameServicesConfig {
public:
    static constexpr const char* RESOURCE = "config";

    struct Achievement {
        std::string platformId;
        std::string otherPlatformId;
        int32_t id = 0;
    };
    struct Leaderboard {
        std::string platformId;
        std::string otherPlatformId;
        int32_t id = 0;
    };

    std::map<std::string, Achievement> achievements;
    std::map<std::string, Leaderboard> leaderboards;

    // The table, read from the resource on first use; a missing or
    // unreadable resource gives an empty table.
    static const GameServicesConfig& instance();
    // A table from a parsed document: a section that is missing or not an
    // object is empty; an entry that is not an object, or a member that is
    // not a text, gives empty ids (and a warning).
    static GameServicesConfig FromJson(const nlohmann::ordered_json& document);

    const Leaderboard* FindLeaderboard(const std::string& name) const;
    const Achievement* FindAchievement(const std::string& name) const;

    // Forgets the table so the next use reads the resource again.
    static void ResetForTesting();
};

} // namespace korvan
