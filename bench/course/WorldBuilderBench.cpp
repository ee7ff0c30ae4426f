#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "core/Global.h"
#include "core/ObjectPool.h"
#include "course/CourseComponents.h"
#include "course/GenerationRules.h"
#include "course/KorvanWorldSection.h"
#include "course/ThemeInfo.h"
#include "course/VertexBakeConfig.h"
#include "course/VertexFilter.h"
#include "course/WorldBuilder.h"
#include "world/WorldComponents.h"
#include "engine/base/Log.h"
#include "engine/io/AppFolders.h"
#include "engine/io/Resources.h"
#include "engine/render/GltfImporter.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"

namespace {

using korvan::WorldBuilder;

// The engine over the shipped content, the bake cache in a folder of its own.
class CourseWorld {
public:
    CourseWorld()
    {
        engine::Log::SetMinimumLevel(engine::Log::Level::Error);
        base_ = std::filesystem::temp_directory_path() / ("korvan_course_bench_" + std::to_string(::getpid()));
        engine::AppFolders::SetBase(base_);
        engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
        korvan::Global::ResetCachesForTesting();
        korvan::RegisterCourseComponents();
        // The shipped sections carry the world's pickups and traffic.
        korvan::RegisterWorldComponents();
        engine::GltfImporter::Install();
        engine::Engine::Init();
        korvan::ThemeInfo::themeOverride = 0;
        korvan::ThemeInfo::ResetCurrent();
    }
    ~CourseWorld()
    {
        WorldBuilder::ResetStatics();
        engine::Engine::Shutdown();
        engine::Templates::Clear();
        korvan::VertexBakeConfig::ClearLoaded();
        korvan::VertexFilter::Reset();
        std::error_code ec;
        std::filesystem::remove_all(base_, ec);
    }

    // A start section, a builder for the seed and a target at the start.
    WorldBuilder* Build(int32_t seed)
    {
        engine::GameObject* start = engine::GameObject::Create(WorldBuilder::START_SECTION_NAME);
        engine::GameObject::Create("StartPoint", start->transform());
        engine::GameObject::Create("EndPoint", start->transform())->transform()->SetLocalPosition({0, 0, 20});
        auto* startSection = start->AddComponent<korvan::KorvanWorldSection>();
        WorldBuilder::GetRNGSeed.Set([seed] { WorldBuilder::rngSeed = seed; });
        engine::GameObject* go = engine::GameObject::Create("WorldBuilder");
        go->SetActive(false);
        auto* builder = go->AddComponent<WorldBuilder>();
        builder->bakeConfigPath = "Korvan/SectionBake";
        go->SetActive(true);
        builder->lastSection = startSection;
        target = engine::GameObject::Create("Target")->transform();
        return builder;
    }

    engine::Transform* target = nullptr;

private:
    std::filesystem::path base_;
};

long ResidentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// From nothing to 40 sections ahead: loading the grammars and templates,
// pooling (and baking) every section, then placing 40 (the start's limit).
void BM_BuildFortyAheadFromCold(benchmark::State& state)
{
    for (auto _ : state) {
        CourseWorld world;
        WorldBuilder* builder = world.Build(1234);
        builder->minDistanceFromEnd = 1 << 20; // only the 40-section limit stops the start
        builder->StartBuild(world.target);
        int count = 0;
        builder->ForEachActiveSection([&](korvan::WorldSection&) { ++count; });
        if (count != WorldBuilder::MAX_START_SECTIONS)
            state.SkipWithError("the start did not place 40 sections");
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_BuildFortyAheadFromCold)->Unit(benchmark::kMillisecond)->Iterations(3);

// One frame of riding at 40 units per second: the builder's add and recycle
// checks and, every few frames, one section placed and one recycled.
void BM_AddAndRecyclePerFrame(benchmark::State& state)
{
    CourseWorld world;
    WorldBuilder* builder = world.Build(99);
    builder->StartBuild(world.target);
    float z = 0.0f;
    for (auto _ : state) {
        z += 40.0f / 60.0f;
        world.target->SetPosition({0, 0, z});
        builder->Update();
    }
    state.counters["units"] = z;
}
BENCHMARK(BM_AddAndRecyclePerFrame)->Unit(benchmark::kMicrosecond);

// Baking one section's static meshes (Street_Straight_Long) again.
void BM_BakeSection(benchmark::State& state)
{
    CourseWorld world;
    world.Build(5);
    engine::GameObject* copy = WorldBuilder::sectionsPool->GetObject("Street_Straight_Long");
    auto* section = copy->GetComponent<korvan::WorldSection>();
    copy->SetActive(true);
    for (auto _ : state)
        section->BakeLighting(true);
}
BENCHMARK(BM_BakeSection)->Unit(benchmark::kMillisecond);

// A 10 km ride that recycles as it goes: the resident memory after the first
// kilometre and at the end, and the sections out of the pool, stay flat.
void BM_TenKilometresRecycling(benchmark::State& state)
{
    for (auto _ : state) {
        CourseWorld world;
        WorldBuilder* builder = world.Build(4321);
        builder->StartBuild(world.target);
        long afterFirstKm = 0;
        int maxLive = 0;
        for (float z = 0.0f; z < 10000.0f; z += 40.0f / 60.0f) {
            world.target->SetPosition({0, 0, z});
            engine::Engine::Step();
            if (afterFirstKm == 0 && z >= 1000.0f)
                afterFirstKm = ResidentKiB();
            int live = 0;
            builder->ForEachActiveSection([&](korvan::WorldSection&) { ++live; });
            maxLive = std::max(maxLive, live);
        }
        state.counters["rss_1km_KiB"] = static_cast<double>(afterFirstKm);
        state.counters["rss_10km_KiB"] = static_cast<double>(ResidentKiB());
        state.counters["max_live_sections"] = maxLive;
    }
}
BENCHMARK(BM_TenKilometresRecycling)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
