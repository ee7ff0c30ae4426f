/*
 * Turns one mission record into bytes and back. Save writes the current layout behind a version
 * byte, and Load uses that byte to pick a reader, so older records stay readable. The fields carry
 * no tags, so each reader must take them in the order they were written. Bad input throws
 * BinaryReader::Error, and no partial record is returned.
 */
#include "missions/MissionsUserAch.h"

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"

namespace korvan {

void MissionsUserAch::Save(BinaryWriter& writer) const
{
    writer.WriteByte(Version);
    writer.WriteInt64(engine::Clock::ToFileTicks(date_));
    writer.WriteInt32(static_cast<int32_t>(statBases_.size()));
    for (const auto& [name, base] : statBases_) {
        writer.WriteString(name);
        writer.WriteInt64(base);
    }
}

engine::UtcDateTime MissionsUserAch::ReadTicks(BinaryReader& reader)
{
    const int64_t ticks = reader.ReadInt64();
    std::optional<engine::UtcDateTime> date = engine::Clock::FromFileTicks(ticks);
    if (!date)
        throw BinaryReader::Error("date out of range");
    return *date;
}

MissionsUserAch MissionsUserAch::Load(BinaryReader& reader)
{
    const uint8_t version = reader.ReadByte();
    switch (version) {
    case 1: return LoadV1(reader);
    case 2: return LoadV2(reader);
    default: throw BinaryReader::Error("mission record of unknown version " + std::to_string(version));
    }
}

MissionsUserAch MissionsUserAch::LoadV1(BinaryReader& reader)
{
    MissionsUserAch a;
    a.date_ = ReadTicks(reader);
    return a;
}

MissionsUserAch MissionsUserAch::LoadV2(BinaryReader& reader)
{
    // Version 2 is the version 1 layout with the bases appended, so any change to LoadV1 changes
    // this reader too.
    MissionsUserAch a = LoadV1(reader);
    const int32_t count = reader.ReadInt32();
    if (count < 0)
        throw BinaryReader::Error("negative count");
    // Each base takes at least 9 bytes; a count the stream cannot hold is damage.
    reader.Require(static_cast<size_t>(count), 9);
    for (int32_t i = 0; i < count; ++i) {
        // The name needs its own statement: an assignment evaluates its right side first, so
        // reading both inside it would take the base before the name.
        std::string name = reader.ReadString();
        const int64_t base = reader.ReadInt64();
        a.statBases_[std::move(name)] = base;
    }
    return a;
}

} // namespace korvan
