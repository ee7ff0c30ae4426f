/*
 * Keeps a list of effect spawns with one cursor and codes the list to and from replay bytes.
 * Recording appends events and moves the cursor along with them, so an Update in the same run
 * finds nothing to fire. Playback starts from Reset and calls Update with rising times, which
 * walks the cursor forward. Read swaps in new items but leaves the cursor alone, so a used list
 * needs a Reset afterwards.
 */
#include "replay/FxRecordingSystem.h"

#include "replay/ReplayFunctions.h"

namespace korvan {

FxRecordingSystem::FxRecordingSystem(Result result) : result(std::move(result))
{
    items.reserve(20);
}

FxRecordingSystem::FxRecordingSystem(ResultWithVelocity resultWithVelocity)
    : resultWithVelocity(std::move(resultWithVelocity))
{
    items.reserve(20);
}

void FxRecordingSystem::AddFxItem(int type, float timestamp, const glm::vec3& position, const glm::quat& rotation)
{
    AddFxItem(type, timestamp, position, rotation, glm::vec3(0.0f));
}

void FxRecordingSystem::AddFxItem(int type, float timestamp, const glm::vec3& position, const glm::quat& rotation,
                                  const glm::vec3& velocity)
{
    items.push_back(FxItem{timestamp, type, position, rotation, velocity});
    ++current;
}

void FxRecordingSystem::Update(float timestamp)
{
    // The walk stops at the first event not yet passed, so times must not fall along the list.
    // With times 1.0, 1.0 and 1.3 and the cursor at 0, Update(1.2) fires two events and stops at
    // index 2.
    while (current >= 0 && static_cast<size_t>(current) < items.size() &&
           timestamp > items[static_cast<size_t>(current)].timestamp) {
        // The event is copied and the cursor moved before the callbacks run, because a callback
        // that appends an event can reallocate the list and leave a reference dangling.
        const FxItem item = items[static_cast<size_t>(current)];
        ++current;
        if (result)
            result(item.type, item.position, item.rotation);
        if (resultWithVelocity)
            resultWithVelocity(item.type, item.position, item.rotation, item.velocity);
    }
}

void FxRecordingSystem::Write(ReplayWriter& bin) const
{
    bin.WriteUInt16(static_cast<uint16_t>(VERSION));
    // Checked before the cast, which would turn 65536 items into a count of 0.
    if (items.size() > 65535)
        throw ReplayWriter::Error("a replay list holds at most 65535 items");
    bin.WriteUInt16(static_cast<uint16_t>(items.size()));
    if (items.empty())
        return;
    std::vector<float> times;
    times.reserve(items.size());
    for (const auto& item : items)
        times.push_back(item.timestamp);
    ReplayFunctions::EncodeTimestamps(bin, times);
    for (const auto& item : items) {
        if (item.type < 0 || item.type > 255)
            throw ReplayWriter::Error("an effect type id outside 0..255");
        bin.WriteByte(static_cast<uint8_t>(item.type));
        bin.WriteVector3(item.position);
        ReplayFunctions::WriteQuaternion(item.rotation, bin, true, true);
        const bool hasVelocity = item.velocity != glm::vec3(0.0f);
        bin.WriteBool(hasVelocity);
        if (hasVelocity)
            ReplayFunctions::WriteVector3(item.velocity, bin, true);
    }
}

void FxRecordingSystem::Read(ReplayReader& bin)
{
    bin.ReadUInt16(); // version: read and ignored
    // Written as an unsigned 16-bit count, so it is read as one.
    const int count = bin.ReadUInt16();
    if (count == 0)
        return;
    auto times = ReplayFunctions::DecodeTimestamps(bin, count);
    // Each event takes at least 1 + 12 + 6 + 1 bytes.
    bin.Require(static_cast<size_t>(count), 20);
    // Filled aside and moved in at the end, so a throw partway keeps the old items.
    std::vector<FxItem> read;
    read.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        FxItem item;
        item.timestamp = times[static_cast<size_t>(i)];
        item.type = bin.ReadByte();
        item.position = bin.ReadVector3();
        item.rotation = ReplayFunctions::ReadQuaternion(bin, true, true);
        if (bin.ReadBool())
            item.velocity = ReplayFunctions::ReadVector3(bin, true);
        read.push_back(item);
    }
    items = std::move(read);
}

} // namespace korvan
