#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "missions/MissionsUserAch.h"

namespace korvan {

class BinaryReader;
class BinaryWriter;

// The player's record of one mission set (MissionsSystem::UserAchSet).
struct MissionsUserAchSet {
    static constexpr uint8_t Version = 5;
    // Ticks from 0001-01-01 to 1601-01-01, the origin of file times.
    static constexpr int64_t FILE_TIME_OFFSET = 504911232000000000;

    std::map<std::string, MissionsUserAch, std::less<>> completedAchs_;
    // Missions tested at least once, with their bases; kept after completion.
    std::map<std::string, MissionsUserAch, std::less<>> inProgressAchs_;
    // The day, week or month number a Daily, Weekly or Monthly record was made in; 0 otherwise.
    int64_t dayWeekMonth_ = 0;
    // Assigned missions of a set with a limited number of active missions.
    std::vector<std::string> missions_;
    int32_t missionsCompletedToday = 0;
    // Start of the 24-hour window of missionsCompletedToday.
    engine::UtcDateTime missionsCompletedDate;

    // A new record, its window starting now (UTC).
    MissionsUserAchSet();
    explicit MissionsUserAchSet(engine::UtcDateTime now) : missionsCompletedDate(now) {}

    void Save(BinaryWriter& writer) const;
    // Versions 1 to 5; older versions take `now` as the window start.
    static MissionsUserAchSet Load(BinaryReader& reader, engine::UtcDateTime now);
    static MissionsUserAchSet LoadV1(BinaryReader& reader, engine::UtcDateTime now);
    static MissionsUserAchSet LoadV2(BinaryReader& reader, engine::UtcDateTime now);
    static MissionsUserAchSet LoadV3(BinaryReader& reader, engine::UtcDateTime now);
    static MissionsUserAchSet LoadV4(BinaryReader& reader, engine::UtcDateTime now);
    static MissionsUserAchSet LoadV5(BinaryReader& reader, engine::UtcDateTime now);

    bool operator==(const MissionsUserAchSet&) const = default;
};

} // namespace korvan
