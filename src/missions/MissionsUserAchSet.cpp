/*
 * Stores and restores the record of one mission set, nesting the mission records, each with its
 * own version byte. Save writes version 5, while Load dispatches on the leading byte to a reader
 * for that exact layout. Fields an older layout lacks keep their defaults, and the window start
 * becomes the caller's time. The helpers at the top share the count-then-items format, so writer
 * and reader must change together.
 */
#include "missions/MissionsUserAchSet.h"

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"

namespace korvan {

namespace {

using AchMap = std::map<std::string, MissionsUserAch, std::less<>>;

void WriteAchs(BinaryWriter& writer, const AchMap& achs)
{
    writer.WriteInt32(static_cast<int32_t>(achs.size()));
    for (const auto& [id, ach] : achs) {
        writer.WriteString(id);
        ach.Save(writer);
    }
}

// Checks a count before the callers loop or reserve memory with it. The sign test comes first
// because -1 cast to size_t would become a huge number.
int32_t ReadCount(BinaryReader& reader, size_t minimumItemSize)
{
    const int32_t count = reader.ReadInt32();
    if (count < 0)
        throw BinaryReader::Error("negative count");
    reader.Require(static_cast<size_t>(count), minimumItemSize);
    return count;
}

AchMap ReadAchs(BinaryReader& reader)
{
    AchMap achs;
    // An id (at least 1 byte), a version byte and a date.
    const int32_t count = ReadCount(reader, 10);
    for (int32_t i = 0; i < count; ++i) {
        std::string id = reader.ReadString();
        // The right side is evaluated first, so a mission record that throws leaves no empty entry
        // behind. If an id occurs twice, the later record wins.
        achs[std::move(id)] = MissionsUserAch::Load(reader);
    }
    return achs;
}

std::vector<std::string> ReadIds(BinaryReader& reader)
{
    std::vector<std::string> ids;
    const int32_t count = ReadCount(reader, 1);
    ids.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        ids.push_back(reader.ReadString());
    return ids;
}

} // namespace

MissionsUserAchSet::MissionsUserAchSet() : missionsCompletedDate(engine::Clock::UtcNow()) {}

void MissionsUserAchSet::Save(BinaryWriter& writer) const
{
    writer.WriteByte(Version);
    WriteAchs(writer, completedAchs_);
    WriteAchs(writer, inProgressAchs_);
    writer.WriteInt32(static_cast<int32_t>(missions_.size()));
    for (const std::string& id : missions_)
        writer.WriteString(id);
    // Stored relative to 1601, so a date before that year is written as a negative number.
    writer.WriteInt64(engine::Clock::ToFileTicks(missionsCompletedDate) - FILE_TIME_OFFSET);
    writer.WriteInt32(missionsCompletedToday);
    writer.WriteInt64(dayWeekMonth_);
}

MissionsUserAchSet MissionsUserAchSet::Load(BinaryReader& reader, engine::UtcDateTime now)
{
    const uint8_t version = reader.ReadByte();
    switch (version) {
    case 1: return LoadV1(reader, now);
    case 2: return LoadV2(reader, now);
    case 3: return LoadV3(reader, now);
    case 4: return LoadV4(reader, now);
    case 5: return LoadV5(reader, now);
    default: throw BinaryReader::Error("set record of unknown version " + std::to_string(version));
    }
}

MissionsUserAchSet MissionsUserAchSet::LoadV1(BinaryReader& reader, engine::UtcDateTime now)
{
    MissionsUserAchSet s(now);
    s.completedAchs_ = ReadAchs(reader);
    // Version 1 holds this number in 4 bytes and later versions in 8; reading the wrong width
    // would shift whatever follows in the stream.
    s.dayWeekMonth_ = reader.ReadInt32();
    return s;
}

MissionsUserAchSet MissionsUserAchSet::LoadV2(BinaryReader& reader, engine::UtcDateTime now)
{
    MissionsUserAchSet s(now);
    s.completedAchs_ = ReadAchs(reader);
    s.dayWeekMonth_ = reader.ReadInt64();
    return s;
}

MissionsUserAchSet MissionsUserAchSet::LoadV3(BinaryReader& reader, engine::UtcDateTime now)
{
    MissionsUserAchSet s(now);
    s.completedAchs_ = ReadAchs(reader);
    s.inProgressAchs_ = ReadAchs(reader);
    s.dayWeekMonth_ = reader.ReadInt64();
    return s;
}

MissionsUserAchSet MissionsUserAchSet::LoadV4(BinaryReader& reader, engine::UtcDateTime now)
{
    MissionsUserAchSet s(now);
    s.completedAchs_ = ReadAchs(reader);
    s.inProgressAchs_ = ReadAchs(reader);
    // Version 4 puts the assigned ids between the in-progress missions and the period number, so
    // this read cannot move.
    s.missions_ = ReadIds(reader);
    s.dayWeekMonth_ = reader.ReadInt64();
    return s;
}

MissionsUserAchSet MissionsUserAchSet::LoadV5(BinaryReader& reader, engine::UtcDateTime now)
{
    MissionsUserAchSet s(now);
    s.completedAchs_ = ReadAchs(reader);
    s.inProgressAchs_ = ReadAchs(reader);
    s.missions_ = ReadIds(reader);
    const int64_t fileTime = reader.ReadInt64();
    // The bounds are shifted instead of the value, so the addition below cannot overflow. A stored
    // 0 becomes tick 504911232000000000, the start of 1601, and -504911232000000000 becomes tick
    // 0.
    if (fileTime < -FILE_TIME_OFFSET || fileTime > engine::Clock::MAX_TICKS - FILE_TIME_OFFSET)
        throw BinaryReader::Error("file time out of range");
    s.missionsCompletedDate = *engine::Clock::FromFileTicks(fileTime + FILE_TIME_OFFSET);
    s.missionsCompletedToday = reader.ReadInt32();
    s.dayWeekMonth_ = reader.ReadInt64();
    return s;
}

} // namespace korvan
