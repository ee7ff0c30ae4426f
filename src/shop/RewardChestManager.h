#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

#include "shop/RewardChest.h"

namespace korvan {

class BinaryReader;
class BinaryWriter;

// The process-wide daily chest and list of tiered chests, with their binary
// record: the daily chest, an int32 count, then that many chests; each
// chest is its tier (int32), its open date (int64 ticks since 0001-01-01,
// UTC) and its status (int32), 16 bytes. Kept in "chests.dat" next to the
// save.
class RewardChestManager {
public:
    static constexpr int32_t MAX_CHESTS = 1024;
    static constexpr const char* FILE_NAME = "chests.dat";

    static RewardChestManager& instance();

    RewardChest dailyChest{0};
    // A list, so a chest's address holds while others come and go.
    std::list<RewardChest> chests;

    static std::function<void(const RewardChest&)> onChestAdded;
    static std::function<void(const RewardChest&)> onChestRemoved;

    RewardChest& AddChest(RewardChest chest);
    void RemoveChest(const RewardChest& chest);
    int GetUntimedChestsCount() const;

    void Save(BinaryWriter& writer) const;
    static void WriteChestToFile(const RewardChest& chest, BinaryWriter& writer);
    // False (the list left empty, the daily chest new) on a damaged record.
    bool Load(BinaryReader& reader, int versionMinor = 0, int versionMajor = 0);
    static RewardChest ReadChestFromFile(BinaryReader& reader, int versionMinor = 0, int versionMajor = 0);

    // The record in its file next to the save; a missing file is a fresh start.
    bool SaveToFile() const;
    bool LoadFromFile();
    // Back to a new daily chest and no chests (tests, a fresh save).
    void ResetForTests();
};

} // namespace korvan
