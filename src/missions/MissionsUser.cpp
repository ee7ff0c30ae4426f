/*
 * Turns a player's mission progress into a flat binary record and back, and resolves the reward
 * set ids kept in it against a configuration. Save and the loaders share one unlabelled field
 * sequence, so a field written at one position must be read at the same one. Each later loader
 * calls the one before it and then reads only the fields its version appended. Load therefore
 * picks the newest loader by the version byte, and a version 3 record passes through LoadV1,
 * LoadV2 and LoadV3 in turn.
 */
#include "missions/MissionsUser.h"

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "missions/MissionsConfig.h"

namespace korvan {

namespace {

// Takes an item count from the record and vets it before the caller loops or reserves memory. The
// sign test comes first because the cast to size_t would turn -1 into a huge positive number.
int32_t ReadCount(BinaryReader& reader, size_t minimumItemSize)
{
    const int32_t count = reader.ReadInt32();
    if (count < 0)
        throw BinaryReader::Error("negative count");
    reader.Require(static_cast<size_t>(count), minimumItemSize);
    return count;
}

} // namespace

// Only the id is stored, so the answer depends on the configuration passed in and can change when
// another one comes into force.
std::shared_ptr<const MissionsRewardSet> MissionsUser::rewardOffered(const MissionsConfig* config) const
{
    return config ? config->FindRewardSet(rewardOfferedStr) : nullptr;
}

std::shared_ptr<const MissionsRewardSet> MissionsUser::rewardOwed(const MissionsConfig* config) const
{
    // An empty id means that nothing is owed, so no lookup is made for it.
    if (rewardOwedStr.empty() || !config)
        return nullptr;
    return config->FindRewardSet(rewardOwedStr);
}

void MissionsUser::SetRewardOffered(const MissionsRewardSet* set)
{
    // Null clears the offer. The id is copied, so the set need not outlive the call.
    rewardOfferedStr = set ? set->id : std::string();
}

void MissionsUser::SetRewardOwed(const MissionsRewardSet* set)
{
    rewardOwedStr = set ? set->id : std::string();
}

void MissionsUser::Save(BinaryWriter& writer) const
{
    // A record without held notices is written as version 2, which every
    // reader of the file understands.
    const bool withNotices = !notices_.empty();
    writer.WriteUInt32(Magic);
    writer.WriteByte(withNotices ? Version : 2);
    writer.WriteString(uuid_);
    writer.WriteString(rankId_);
    writer.WriteInt64(round_);
    writer.WriteBool(roundActive_);
    writer.WriteInt32(static_cast<int32_t>(stats_.size()));
    for (const auto& [name, stat] : stats_) {
        writer.WriteString(name);
        stat.Save(writer);
    }
    writer.WriteInt32(static_cast<int32_t>(achs_.size()));
    for (const auto& [id, set] : achs_) {
        writer.WriteString(id);
        set.Save(writer);
    }
    // The last field of version 1; the three after it belong to version 2. Inserting a field
    // before any of them would shift everything that older records hold behind it.
    writer.WriteInt64(engine::Clock::ToFileTicks(lastProcessed_));
    writer.WriteInt64(engine::Clock::ToFileTicks(lastAssignedMissions_));
    writer.WriteString(rewardOwedStr);
    writer.WriteString(rewardOfferedStr);
    if (!withNotices)
        return;
    // Written only along with notices, so a record saved without any comes back with the member's
    // initial serial.
    writer.WriteInt64(nextNoticeSerial_);
    writer.WriteInt32(static_cast<int32_t>(notices_.size()));
    for (const MissionsHeldNotice& notice : notices_)
        notice.Save(writer);
}

MissionsUser MissionsUser::Load(BinaryReader& reader, engine::UtcDateTime now)
{
    const uint32_t magic = reader.ReadUInt32();
    if (magic != Magic)
        throw BinaryReader::Error("not a mission progress record");
    const uint8_t version = reader.ReadByte();
    switch (version) {
    case 1: return LoadV1(reader, now);
    case 2: return LoadV2(reader, now);
    case 3: return LoadV3(reader, now);
    default: throw BinaryReader::Error("mission progress of unknown version " + std::to_string(version));
    }
}

MissionsUser MissionsUser::LoadV1(BinaryReader& reader, engine::UtcDateTime now)
{
    MissionsUser u;
    u.uuid_ = reader.ReadString();
    u.rankId_ = reader.ReadString();
    u.round_ = reader.ReadInt64();
    u.roundActive_ = reader.ReadBool();
    // A name (at least 1 byte) and a statistic record (17 bytes).
    const int32_t stats = ReadCount(reader, 18);
    for (int32_t i = 0; i < stats; ++i) {
        std::string name = reader.ReadString();
        u.stats_[std::move(name)] = MissionsUserStat::Load(reader);
    }
    // An id and a set record of version 1 at least (9 bytes).
    const int32_t sets = ReadCount(reader, 10);
    for (int32_t i = 0; i < sets; ++i) {
        // Read in its own statement because the order in which call arguments are evaluated is not
        // fixed, and the id must leave the stream before its set. A repeated id keeps the last set
        // read.
        std::string id = reader.ReadString();
        u.achs_.insert_or_assign(std::move(id), MissionsUserAchSet::Load(reader, now));
    }
    u.lastProcessed_ = MissionsUserAch::ReadTicks(reader);
    return u;
}

MissionsUser MissionsUser::LoadV2(BinaryReader& reader, engine::UtcDateTime now)
{
    MissionsUser u = LoadV1(reader, now);
    u.lastAssignedMissions_ = MissionsUserAch::ReadTicks(reader);
    u.rewardOwedStr = reader.ReadString();
    u.rewardOfferedStr = reader.ReadString();
    return u;
}

MissionsUser MissionsUser::LoadV3(BinaryReader& reader, engine::UtcDateTime now)
{
    MissionsUser u = LoadV2(reader, now);
    u.nextNoticeSerial_ = reader.ReadInt64();
    // A version byte, a serial, a kind, four texts, a count and the payment state.
    const int32_t notices = ReadCount(reader, 34);
    // Relies on ReadCount having refused negative counts, which this cast would otherwise turn
    // into an enormous reservation.
    u.notices_.reserve(static_cast<size_t>(notices));
    for (int32_t i = 0; i < notices; ++i)
        u.notices_.push_back(MissionsHeldNotice::Load(reader));
    return u;
}

} // namespace korvan
