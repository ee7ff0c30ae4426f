/*
 * Writes a statistic as 17 bytes, a version byte and two 64-bit numbers, and reads it back in the
 * same order.
 */
#include "missions/MissionsUserStat.h"

#include <string>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"

namespace korvan {

void MissionsUserStat::Save(BinaryWriter& writer) const
{
    writer.WriteByte(Version);
    writer.WriteInt64(value_);
    writer.WriteInt64(roundDay_);
}

MissionsUserStat MissionsUserStat::Load(BinaryReader& reader)
{
    const uint8_t version = reader.ReadByte();
    // Compares with a literal, not Version, so raising Version also needs a new branch and reader
    // here.
    if (version != 1)
        throw BinaryReader::Error("statistic record of unknown version " + std::to_string(version));
    return LoadV1(reader);
}

MissionsUserStat MissionsUserStat::LoadV1(BinaryReader& reader)
{
    MissionsUserStat s;
    s.value_ = reader.ReadInt64();
    s.roundDay_ = reader.ReadInt64();
    return s;
}

} // namespace korvan
