// Costs of the mission engine's per-batch work: processing a large
// configuration, applying a batch of statistic changes, and writing and
// reading the progress record.
#include <benchmark/benchmark.h>

#include <string>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "engine/base/Clock.h"
#include "missions/MissionsSystem.h"

using korvan::MissionsStatOp;
using korvan::MissionsSystem;

namespace {

// Together these make 500 missions over 50 statistics, so each statistic is the first condition of
// exactly 10 missions.
constexpr int SETS = 20;
constexpr int MISSIONS_PER_SET = 25;
constexpr int STATS = 50;

// Builds the configuration as JSON text. Mission ids start again at m0 in each set, so an id is
// unique only within its set.
std::string LargeConfig()
{
    std::string sets;
    const char* recurs[] = {"Never", "Daily", "Weekly", "Monthly", "OnCompletion"};
    for (int s = 0; s < SETS; ++s) {
        std::string missions;
        for (int m = 0; m < MISSIONS_PER_SET; ++m) {
            // The two conditions of a mission use statistics 7 apart, wrapping at the end. Set 1,
            // mission 20 gives 45 for a and 52 % 50 = 2 for b.
            const int a = (s * MISSIONS_PER_SET + m) % STATS, b = (a + 7) % STATS;
            // The target of 1,000,000,000 is far above the 0 to 49 that Prepare adds, which keeps
            // missions from completing and changing the work between passes.
            missions += (m ? "," : "") + std::string(R"({"id": "m)") + std::to_string(m) +
                        R"(", "conditions": [{"stat": "stat)" + std::to_string(a) +
                        R"(", "comparison": "GreaterEqual", "value": 1000000000}, {"stat": "stat)" + std::to_string(b) +
                        R"(_per_round", "comparison": "Less", "value": 0}]})";
        }
        // The five kinds of recurrence take turns, so each is used by 4 of the 20 sets.
        sets += (s ? "," : "") + std::string(R"({"id": "set)") + std::to_string(s) + R"(", "recurs": ")" +
                recurs[s % 5] + R"(", "achievements": [)" + missions + "]}";
    }
    return R"({"ranks": [{"id": "a", "stat": "stat0", "value": 0}, {"id": "b", "stat": "stat0", "value": 1000000000}],
               "achSets": [)" + sets + "]}";
}

void Prepare()
{
    MissionsSystem::ResetForTesting();
    // A fixed time keeps daily, weekly and monthly sets from rolling over in the middle of a
    // measurement.
    engine::Clock::SetFixedUtcNow(engine::Clock::MinValue() + std::chrono::hours(24 * 365 * 2024LL));
    MissionsSystem::config_ = std::make_shared<korvan::MissionsConfig>();
    MissionsSystem::config_->Setup(LargeConfig());
    MissionsSystem::user_ = MissionsSystem::NewUser();
    // Statistic i receives i, so stat0 gets 0 and stat49 gets 49.
    for (int i = 0; i < STATS; ++i)
        MissionsSystem::AddStatMod("stat" + std::to_string(i), MissionsStatOp::Add, i);
    MissionsSystem::ApplyStatMods();
    MissionsSystem::Process();
}

void BM_ProcessLargeConfiguration(benchmark::State& state)
{
    Prepare();
    for (auto _ : state)
        MissionsSystem::Process();
    state.SetItemsProcessed(state.iterations() * SETS * MISSIONS_PER_SET);
    MissionsSystem::ResetForTesting();
}
BENCHMARK(BM_ProcessLargeConfiguration);

void BM_ApplyBatchOfChanges(benchmark::State& state)
{
    Prepare();
    const int changes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Queuing the changes and building their names are timed too. With 10 changes only stat0
        // to stat9 are touched; with 100 each statistic is changed twice.
        for (int i = 0; i < changes; ++i)
            MissionsSystem::AddStatMod("stat" + std::to_string(i % STATS), MissionsStatOp::Add, 1);
        MissionsSystem::ApplyStatMods();
    }
    state.SetItemsProcessed(state.iterations() * changes);
    MissionsSystem::ResetForTesting();
}
BENCHMARK(BM_ApplyBatchOfChanges)->Arg(10)->Arg(100);

void BM_ProgressRecordWriteAndRead(benchmark::State& state)
{
    Prepare();
    const korvan::MissionsUser& user = *MissionsSystem::user_;
    size_t bytes = 0;
    for (auto _ : state) {
        korvan::BinaryWriter writer;
        user.Save(writer);
        korvan::BinaryReader reader(writer.Bytes());
        benchmark::DoNotOptimize(korvan::MissionsUser::Load(reader, engine::Clock::UtcNow()));
        // The user is not altered in the loop, so the last size stands for every iteration. Each
        // record counts once, although it is both written and read.
        bytes = writer.Bytes().size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    MissionsSystem::ResetForTesting();
}
BENCHMARK(BM_ProgressRecordWriteAndRead);

} // namespace
