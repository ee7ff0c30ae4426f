#pragma once

#include <cstdint>

namespace korvan {

class BinaryReader;
class BinaryWriter;

// One named statistic of the player (MissionsSystem::UserStat).
struct MissionsUserStat {
    static constexpr uint8_t Version = 1;
    static constexpr const char* PER_ROUND_SUFFIX = "_per_round";
    static constexpr const char* FOR_DAYS_SUFFIX = "_days";
    static constexpr const char* FOR_DAYS_STREAK_SUFFIX = "_day_streak";

    int64_t value_ = 0;
    // The day number of the last change; for a "_per_round" statistic the
    // round number of its last change.
    int64_t roundDay_ = 0;

    void Save(BinaryWriter& writer) const;
    // Throws BinaryReader::Error for an unknown version or a short stream.
    static MissionsUserStat Load(BinaryReader& reader);
    static MissionsUserStat LoadV1(BinaryReader& reader);

    bool operator==(const MissionsUserStat&) const = default;
};

} // namespace korvan
