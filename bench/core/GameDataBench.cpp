#include "core/GameData.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/Persist.h"

namespace fs = std::filesystem;
using korvan::GameData;
using korvan::Persist;

namespace {

// A save folder of its own, with a played-in save loaded.
struct SaveFolder {
    fs::path dir;
    explicit SaveFolder(const char* name)
    {
        dir = fs::temp_directory_path() / ("korvan-gamedata-bench-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        GameData::SetSaveGamePath(dir);
        GameData::current = std::make_unique<GameData>();
        GameData& s = *GameData::current;
        s.coinsCollectedTotal = 123456;
        s.keysByMission = 77;
        s.travelledDistanceMax = 4321.5f;
        s.runCount = 999;
        s.costumePartsUnlocked.fill(0x5A);
        s.powerupLevels = {3, 4, 5, 2};
    }
    ~SaveFolder()
    {
        Persist::Flush();
        GameData::current.reset();
        GameData::SetSaveGamePath({});
        fs::remove_all(dir);
    }
};

// The record written from the loaded save, in memory.
void BM_GameDataWriteRecord(benchmark::State& state)
{
    SaveFolder folder("write");
    for (auto _ : state) {
        auto bytes = GameData::current->SaveData();
        benchmark::DoNotOptimize(bytes.data());
    }
}

// The record read back into a new save, in memory.
void BM_GameDataReadRecord(benchmark::State& state)
{
    SaveFolder folder("read");
    const auto bytes = GameData::current->SaveData();
    for (auto _ : state) {
        GameData loaded;
        bool ok = loaded.LoadData(bytes);
        benchmark::DoNotOptimize(ok);
    }
}

// GameData::Save with the queued write waited for: the record made, encrypted,
// written as the temporary copy and rotated into place with its backup.
void BM_GameDataSave(benchmark::State& state)
{
    SaveFolder folder("save");
    for (auto _ : state) {
        bool queued = GameData::Save();
        Persist::Flush();
        benchmark::DoNotOptimize(queued);
    }
}

// GameData::Load of the encrypted file from disk (the main file is good).
void BM_GameDataLoad(benchmark::State& state)
{
    SaveFolder folder("load");
    GameData::Save();
    Persist::Flush();
    for (auto _ : state) {
        bool loaded = GameData::Load();
        benchmark::DoNotOptimize(loaded);
    }
}

} // namespace

BENCHMARK(BM_GameDataWriteRecord);
BENCHMARK(BM_GameDataReadRecord);
BENCHMARK(BM_GameDataSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameDataLoad)->Unit(benchmark::kMicrosecond);
