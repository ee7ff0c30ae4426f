/*
 * Keeps two lists, each with a cursor that serves recording and playback alike. Recording appends
 * and moves the cursor along; playback starts from Reset and reads forward. Field values are
 * handed out purely by order, claims by time. Write and Read carry the lists but not the cursors.
 */
#include "replay/PickupRecordingSystem.h"

#include "replay/ReplayFunctions.h"

namespace korvan {

PickupRecordingSystem::PickupRecordingSystem(ApplyClaimedPickup applyClaimedPickup)
    : applyClaimedPickup(std::move(applyClaimedPickup))
{
    pickupsClaimed.reserve(20);
    pickupsOnField.reserve(20);
}

void PickupRecordingSystem::AddPickup(int i)
{
    pickupsOnField.push_back(i);
    ++pickupOnFieldCurrent;
}

int PickupRecordingSystem::GetNextPickup()
{
    if (pickupOnFieldCurrent >= 0 && static_cast<size_t>(pickupOnFieldCurrent) < pickupsOnField.size())
        return pickupsOnField[static_cast<size_t>(pickupOnFieldCurrent++)];
    return -1;
}

void PickupRecordingSystem::AddClaimedPickup(float timestamp, int pickupid, float duration)
{
    pickupsClaimed.push_back(PickupItem{timestamp, pickupid, duration});
    // Moving the cursor past the new claim keeps UpdateClaimedPickups from applying it again
    // during the recording.
    ++pickupClaimedCurrent;
}

void PickupRecordingSystem::UpdateClaimedPickups(float timestamp)
{
    // Claims must be in time order, as the first one not yet due stops the loop. With claims at
    // 1.0, 1.5 and 2.0, a call at 2.0 fires two and leaves the third for a later time.
    while (pickupClaimedCurrent >= 0 && static_cast<size_t>(pickupClaimedCurrent) < pickupsClaimed.size() &&
           timestamp > pickupsClaimed[static_cast<size_t>(pickupClaimedCurrent)].timestamp) {
        const PickupItem item = pickupsClaimed[static_cast<size_t>(pickupClaimedCurrent)];
        // The item is copied and the cursor advanced before the callback, so a callback that adds
        // a claim cannot invalidate it.
        ++pickupClaimedCurrent;
        if (applyClaimedPickup)
            applyClaimedPickup(item.pickupIndex, item.duration);
    }
}

void PickupRecordingSystem::Reset()
{
    pickupOnFieldCurrent = 0;
    pickupClaimedCurrent = 0;
}

void PickupRecordingSystem::Write(ReplayWriter& bin) const
{
    bin.WriteUInt16(static_cast<uint16_t>(VERSION));
    for (int v : pickupsOnField)
        if (v < 0 || v > 255)
            throw ReplayWriter::Error("a pickup value outside 0..255");
    ReplayFunctions::WriteUInt8List(pickupsOnField, bin);
    if (pickupsClaimed.size() > 65535)
        throw ReplayWriter::Error("a replay list holds at most 65535 items");
    bin.WriteUInt16(static_cast<uint16_t>(pickupsClaimed.size()));
    if (pickupsClaimed.empty())
        return;
    std::vector<float> times;
    times.reserve(pickupsClaimed.size());
    for (const auto& claim : pickupsClaimed)
        times.push_back(claim.timestamp);
    ReplayFunctions::EncodeTimestamps(bin, times);
    for (const auto& claim : pickupsClaimed) {
        if (claim.pickupIndex < 0 || claim.pickupIndex > 255)
            throw ReplayWriter::Error("a pickup index outside 0..255");
        bin.WriteByte(static_cast<uint8_t>(claim.pickupIndex));
        bin.WriteFloat(claim.duration);
    }
}

void PickupRecordingSystem::Read(ReplayReader& bin)
{
    bin.ReadUInt16(); // version: read and ignored
    ReplayFunctions::ReadUInt8List(bin, pickupsOnField);
    const int count = bin.ReadUInt16();
    if (count == 0)
        return;
    auto times = ReplayFunctions::DecodeTimestamps(bin, count);
    // Each claim takes five bytes: one for the index and four for the duration.
    bin.Require(static_cast<size_t>(count), 5);
    std::vector<PickupItem> read;
    read.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        PickupItem claim;
        claim.timestamp = times[static_cast<size_t>(i)];
        claim.pickupIndex = bin.ReadByte();
        claim.duration = bin.ReadFloat();
        read.push_back(claim);
    }
    // The list is replaced only after every claim was read, so an exception midway keeps the old
    // claims.
    pickupsClaimed = std::move(read);
}

} // namespace korvan
