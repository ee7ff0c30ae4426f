/*
 * Writes a held notice to a binary stream and reads it back. The stream carries no field names, so
 * Save and Load must handle the same fields in the same order, with the version byte first; a
 * change of layout needs a new Version, or old records would be misread.
 */
#include "missions/MissionsHeldNotice.h"

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"

namespace korvan {

void MissionsHeldNotice::Save(BinaryWriter& writer) const
{
    writer.WriteByte(Version);
    writer.WriteInt64(serial);
    writer.WriteByte(static_cast<uint8_t>(kind));
    writer.WriteString(id);
    writer.WriteString(title);
    writer.WriteString(desc);
    writer.WriteString(image);
    writer.WriteInt32(static_cast<int32_t>(lines.size()));
    for (const Line& line : lines) {
        writer.WriteString(line.rankId);
        writer.WriteString(line.rewardId);
        writer.WriteInt32(line.qty);
    }
    writer.WriteBool(paying);
    writer.WriteBool(receipt.tracked);
    writer.WriteInt64(receipt.a);
    writer.WriteInt64(receipt.b);
}

MissionsHeldNotice MissionsHeldNotice::Load(BinaryReader& reader)
{
    const uint8_t version = reader.ReadByte();
    if (version != Version)
        throw BinaryReader::Error("held notice of unknown version " + std::to_string(version));
    MissionsHeldNotice n;
    n.serial = reader.ReadInt64();
    const uint8_t kind = reader.ReadByte();
    // Checked before the cast, so that no unnamed Kind gets in. A kind added after RewardSet has
    // to move this bound.
    if (kind > static_cast<uint8_t>(Kind::RewardSet))
        throw BinaryReader::Error("held notice of unknown kind " + std::to_string(kind));
    n.kind = static_cast<Kind>(kind);
    n.id = reader.ReadString();
    n.title = reader.ReadString();
    n.desc = reader.ReadString();
    n.image = reader.ReadString();
    const int32_t count = reader.ReadInt32();
    // Must come before the casts to size_t, where -1 would turn into a huge count.
    if (count < 0)
        throw BinaryReader::Error("negative count");
    // Two empty texts and a quantity at least.
    reader.Require(static_cast<size_t>(count), 6);
    // Reserved only after Require has checked the count against the stream, so a damaged count
    // does not lead to a huge allocation.
    n.lines.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        Line line;
        line.rankId = reader.ReadString();
        line.rewardId = reader.ReadString();
        line.qty = reader.ReadInt32();
        n.lines.push_back(std::move(line));
    }
    n.paying = reader.ReadBool();
    n.receipt.tracked = reader.ReadBool();
    n.receipt.a = reader.ReadInt64();
    n.receipt.b = reader.ReadInt64();
    return n;
}

} // namespace korvan
