#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "missions/MissionsDate.h"
#include "missions/MissionsHeldNotice.h"
#include "missions/MissionsUserAchSet.h"
#include "missions/MissionsUserStat.h"

namespace korvan {

class BinaryReader;
class BinaryWriter;
class MissionsConfig;
struct MissionsRewardSet;

// The player's mission progress (MissionsSystem::User), the payload of the
// progress file "user-missions". Version 3 is written while notices are
// held, version 2 otherwise; versions 1 to 3 are read.
class MissionsUser {
public:
    static constexpr uint32_t Magic = 0x3C6D9A51;
    static constexpr uint8_t Version = 3;
    static constexpr const char* NEW_UUID = "00000000000000000000000000000000";

    std::string uuid_ = NEW_UUID;
    std::string rankId_;
    int64_t round_ = 0;
    bool roundActive_ = false;
    std::map<std::string, MissionsUserStat, std::less<>> stats_;
    std::map<std::string, MissionsUserAchSet, std::less<>> achs_;
    engine::UtcDateTime lastProcessed_ = MissionsDate::Earliest();
    // The earliest date when missions were never assigned.
    engine::UtcDateTime lastAssignedMissions_ = MissionsDate::Earliest();
    std::string rewardOwedStr;
    std::string rewardOfferedStr;
    // Notices whose reward is not paid yet, in the order they were raised
    // (version 3), and the serial the next one takes.
    std::vector<MissionsHeldNotice> notices_;
    int64_t nextNoticeSerial_ = 1;

    bool hasHadMissionsAssignedBefore() const { return lastAssignedMissions_ != MissionsDate::Earliest(); }
    // The reward set of the configuration whose id is stored; nullptr when none.
    std::shared_ptr<const MissionsRewardSet> rewardOffered(const MissionsConfig* config) const;
    std::shared_ptr<const MissionsRewardSet> rewardOwed(const MissionsConfig* config) const;
    void SetRewardOffered(const MissionsRewardSet* set);
    void SetRewardOwed(const MissionsRewardSet* set);

    // The whole payload, version 3 (2 without held notices).
    void Save(BinaryWriter& writer) const;
    // Reads the magic and version and dispatches to the version's reader.
    // Throws BinaryReader::Error for a wrong magic, an unknown version of
    // any record, a count or string the stream cannot hold, a date out of
    // range, or a short stream; `now` is the window start older set
    // records take.
    static MissionsUser Load(BinaryReader& reader, engine::UtcDateTime now);
    static MissionsUser LoadV1(BinaryReader& reader, engine::UtcDateTime now);
    static MissionsUser LoadV2(BinaryReader& reader, engine::UtcDateTime now);
    static MissionsUser LoadV3(BinaryReader& reader, engine::UtcDateTime now);

    bool operator==(const MissionsUser&) const = default;
};

} // namespace korvan
