/*
 * Measures the generation rules in three ways: drawing symbols from one long-lived producer,
 * building a new producer for each draw, and parsing and hashing the rule text without drawing.
 * The rules or their text are loaded once, outside the timed loop, and the producers share them
 * through a shared pointer. A failed load skips the benchmark before anything uses the rules.
 * Fixed seeds make the drawn sequences repeatable.
 */
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "course/GenerationRules.h"
#include "course/SequenceProducer.h"
#include "engine/io/Resources.h"
#include "engine/base/SeededRandom.h"

namespace {

std::shared_ptr<korvan::GenerationRules> LoadShipped(const char* path)
{
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    return korvan::GenerationRules::FromResource(path);
}

// Section names per second from the shipped course rules, as the course
// builder draws them (one producer for the whole run).
void BM_CourseTerminals(benchmark::State& state)
{
    auto rules = LoadShipped("Korvan/rules");
    if (!rules) {
        state.SkipWithError("course rules did not load");
        return;
    }
    const std::vector<std::string> labels{"hills", "tram"};
    // Argument 0 starts from "Level" and argument 1 from "Level_Easy". The logic state for the two
    // labels is worked out once here, so its cost stays out of the loop.
    korvan::SequenceProducer producer(rules, state.range(0) ? "Level_Easy" : "Level",
                                      std::make_shared<engine::SeededRandom>(12345), rules->GetLogicState(labels));
    for (auto _ : state) {
        int32_t mode = 0;
        benchmark::DoNotOptimize(producer.GetNextSymbol(mode));
        benchmark::DoNotOptimize(mode);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CourseTerminals)->Arg(0)->Arg(1);

// One traffic kind: a fresh producer over the prop rules per vehicle.
void BM_TrafficKind(benchmark::State& state)
{
    auto rules = LoadShipped("Korvan/prop_rules");
    if (!rules) {
        state.SkipWithError("prop rules did not load");
        return;
    }
    engine::SeededRandom spawner(7);
    for (auto _ : state) {
        // The spawner hands every producer a new seed, so passes do not just repeat one draw.
        // Making the random source and the producer is part of the measured cost.
        korvan::SequenceProducer producer(rules, "DrivingCars", std::make_shared<engine::SeededRandom>(spawner.Next()),
                                          0);
        benchmark::DoNotOptimize(producer.GetNextSymbol());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrafficKind);

// Parsing and hashing the shipped course rules.
void BM_ParseCourseRules(benchmark::State& state)
{
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    std::string text;
    std::string hash;
    // The text is read once here, which keeps disk access out of the timed parse.
    if (!korvan::GenerationRules::GetContentsAndHashOfFile("Korvan/rules", text, hash)) {
        state.SkipWithError("course rules missing");
        return;
    }
    for (auto _ : state) {
        korvan::GenerationRules rules;
        rules.Parse(text);
        benchmark::DoNotOptimize(korvan::GenerationRules::GetHashFromText(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseCourseRules);

} // namespace
