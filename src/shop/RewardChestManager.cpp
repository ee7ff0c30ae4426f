/*
 * Keeps the daily chest and the list of tiered chests, and turns them into a binary record and
 * back. Save and Load work on a writer or reader, while SaveToFile and LoadFromFile keep the same
 * record in a file beside the save. AddChest and RemoveChest tell their listeners of the change.
 * Chests are matched by address, so RemoveChest needs the list's own element, not a copy of it.
 */
#include "shop/RewardChestManager.h"

#include <fstream>
#include <system_error>
#include <vector>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/GameData.h"

namespace korvan {

std::function<void(const RewardChest&)> RewardChestManager::onChestAdded;
std::function<void(const RewardChest&)> RewardChestManager::onChestRemoved;

RewardChestManager& RewardChestManager::instance()
{
    static RewardChestManager manager;
    return manager;
}

RewardChest& RewardChestManager::AddChest(RewardChest chest)
{
    RewardChest& added = chests.emplace_back(chest);
    if (onChestAdded)
        onChestAdded(added);
    return added;
}

// Passing a chest that is not in the list, such as dailyChest, changes nothing and tells nobody.
void RewardChestManager::RemoveChest(const RewardChest& chest)
{
    for (auto it = chests.begin(); it != chests.end(); ++it) {
        if (&*it != &chest)
            continue;
        // The argument refers to the element being erased, so the listener gets a copy made
        // beforehand.
        const RewardChest removed = *it;
        chests.erase(it);
        if (onChestRemoved)
            onChestRemoved(removed);
        return;
    }
}

int RewardChestManager::GetUntimedChestsCount() const
{
    int count = 0;
    // Leaves the chests that are New or PreCountdown.
    for (const RewardChest& c : chests)
        if (c.status != RewardChest::Status::CountingDown && c.status != RewardChest::Status::ReadyToOpen)
            ++count;
    return count;
}

void RewardChestManager::WriteChestToFile(const RewardChest& chest, BinaryWriter& writer)
{
    writer.WriteInt32(chest.tier);
    writer.WriteInt64(engine::Clock::ToFileTicks(chest.openDate));
    writer.WriteInt32(static_cast<int32_t>(chest.status));
}

void RewardChestManager::Save(BinaryWriter& writer) const
{
    WriteChestToFile(dailyChest, writer);
    writer.WriteInt32(static_cast<int32_t>(chests.size()));
    for (const RewardChest& c : chests)
        WriteChestToFile(c, writer);
}

// The version numbers have no effect on the layout read. Values out of range throw
// BinaryReader::Error, which Load turns into false.
RewardChest RewardChestManager::ReadChestFromFile(BinaryReader& reader, int, int)
{
    RewardChest chest;
    chest.tier = reader.ReadInt32();
    const auto date = engine::Clock::FromFileTicks(reader.ReadInt64());
    if (!date)
        throw BinaryReader::Error("a chest's open date is out of range");
    chest.openDate = *date;
    const int32_t status = reader.ReadInt32();
    // Checked before the cast, so -1 or 4 never becomes a Status.
    if (status < 0 || status > static_cast<int32_t>(RewardChest::Status::ReadyToOpen))
        throw BinaryReader::Error("a chest's status is unknown");
    chest.status = static_cast<RewardChest::Status>(status);
    return chest;
}

bool RewardChestManager::Load(BinaryReader& reader, int versionMinor, int versionMajor)
{
    // Emptied without calling onChestRemoved, though the chests read below are reported through
    // onChestAdded.
    chests.clear();
    try {
        const RewardChest daily = ReadChestFromFile(reader, versionMinor, versionMajor);
        const int32_t count = reader.ReadInt32();
        // Read every chest first: a damaged record adds none of them.
        std::vector<RewardChest> read;
        // A negative count reads no chests, and one above MAX_CHESTS reads the first 1024.
        for (int32_t i = 0; i < count && i < MAX_CHESTS; ++i)
            read.push_back(ReadChestFromFile(reader, versionMinor, versionMajor));
        dailyChest.tier = daily.tier;
        dailyChest.openDate = daily.openDate;
        dailyChest.status = daily.status;
        for (const RewardChest& c : read)
            AddChest(c);
        return true;
    } catch (const BinaryReader::Error&) {
        dailyChest = RewardChest(0);
        return false;
    }
}

bool RewardChestManager::SaveToFile() const
{
    if (!GameData::IsLoaded())
        return false;
    BinaryWriter writer;
    Save(writer);
    const std::filesystem::path path = GameData::GetSaveGamePath() / FILE_NAME;
    // The record goes to a side file first, and the old file stays in place until the rename. The
    // inner block closes the stream before that.
    const std::filesystem::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        const auto& bytes = writer.Bytes();
        if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

bool RewardChestManager::LoadFromFile()
{
    const std::filesystem::path path = GameData::GetSaveGamePath() / FILE_NAME;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ResetForTests();
        return true;
    }
    // A full record takes 16 bytes for the daily chest, 4 for the count and 16 * 1024 for the
    // list, 16404 in all; the limit is 16408, so it fits while an oversized file is not read
    // whole.
    constexpr size_t LIMIT = 8 + 16 * (MAX_CHESTS + 1);
    std::vector<uint8_t> bytes;
    char c;
    while (bytes.size() < LIMIT && in.get(c))
        bytes.push_back(static_cast<uint8_t>(c));
    BinaryReader reader(bytes);
    return Load(reader);
}

void RewardChestManager::ResetForTests()
{
    // Listeners are not told of the chests dropped here.
    dailyChest = RewardChest(0);
    chests.clear();
}

} // namespace korvan
