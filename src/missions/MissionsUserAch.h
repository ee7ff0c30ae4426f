#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/base/Clock.h"
#include "missions/MissionsDate.h"

namespace korvan {

class BinaryReader;
class BinaryWriter;

// The player's record of one mission (MissionsSystem::UserAch): its
// completion time, or for an in-progress entry the statistic bases its
// progress counts from.
struct MissionsUserAch {
    static constexpr uint8_t Version = 2;

    // Completion time; the earliest date in an in-progress entry.
    engine::UtcDateTime date_ = MissionsDate::Earliest();
    // Plain statistic name -> the value this mission's progress counts from.
    std::map<std::string, int64_t, std::less<>> statBases_;

    void Save(BinaryWriter& writer) const;
    static MissionsUserAch Load(BinaryReader& reader);
    static MissionsUserAch LoadV1(BinaryReader& reader);
    static MissionsUserAch LoadV2(BinaryReader& reader);

    // Ticks since 0001-01-01 as a UTC date; throws BinaryReader::Error when
    // out of range.
    static engine::UtcDateTime ReadTicks(BinaryReader& reader);

    bool operator==(const MissionsUserAch&) const = default;
};

} // namespace korvan
