// Whole sessions of the game headless, as the scripted player plays them:
// how much faster than real time a run plays, the game logic of one run
// frame, the time from start to the first run frame, and whether memory
// stays flat over ten minutes of play.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <time.h>

#include <unistd.h>

#include "flow/BenchGame.h"
#include "core/GameData.h"
#include "core/GameManager.h"
#include "flow/GameScenes.h"
#include "flow/RunStateMachine.h"
#include "flow/ScriptedPlayer.h"
#include "flow/ServiceWiring.h"
#include "engine/base/Log.h"
#include "engine/input/ScriptedInput.h"
#include "engine/io/AppFolders.h"
#include "engine/io/Resources.h"
#include "engine/render/GltfImporter.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace {

using korvan::LevelState;
using korvan::RunStateMachine;

// One game process for every benchmark: the engine stepped 1/60 s a frame,
// the scripted player on the input.
struct Game {
    engine::ScriptedInput input;
    korvan::ScriptedPlayer player{input};

    Game()
    {
        benchgame::StartEngine("korvan_flow_bench");
        benchgame::WireGame(input);
    }

    static Game& Get()
    {
        static Game game;
        return game;
    }

    void Frame()
    {
        player.Feed();
        engine::Engine::Step();
    }
    static bool InScene(const char* name) { return engine::SceneManager::ActiveScene().name() == name; }
    static bool InState(LevelState s) { return RunStateMachine::instance && RunStateMachine::instance->state() == s; }

    // From the splash to the first frame of play; the frames it took.
    long StartToPlay()
    {
        engine::SceneManager::LoadScene(korvan::GameScenes::SPLASH);
        long frames = 0;
        do {
            Frame();
            ++frames;
        } while (!InState(LevelState::Play) && frames < 60 * 60);
        return frames;
    }

    // From play to home again; the frames it took.
    long PlayToHome()
    {
        long frames = 0;
        while (!InScene("Home") && frames < 60 * 60 * 10) {
            Frame();
            ++frames;
        }
        return frames;
    }
};

long PeakKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// A whole session; "realtime_x" is game time over wall time (goal: 100 and more).
void BM_HeadlessSession(benchmark::State& state)
{
    Game& game = Game::Get();
    long frames = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        frames += game.StartToPlay() + game.PlayToHome();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["fps"] = static_cast<double>(frames) / seconds;
    state.counters["realtime_x"] = static_cast<double>(frames) / 60.0 / seconds;
}
BENCHMARK(BM_HeadlessSession)->Unit(benchmark::kMillisecond)->Iterations(2);

// One frame of a run in play (goal: under 1 ms; the median of the main
// thread's CPU time per frame, "median_cpu_ms", under 0.1 ms).
void BM_RunFrame(benchmark::State& state)
{
    Game& game = Game::Get();
    game.StartToPlay();
    std::vector<double> cpu;
    cpu.reserve(static_cast<size_t>(state.max_iterations));
    auto threadCpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    for (auto _ : state) {
        if (!Game::InState(LevelState::Play)) {
            state.PauseTiming();
            game.PlayToHome();
            game.StartToPlay();
            state.ResumeTiming();
        }
        const double before = threadCpuMs();
        game.Frame();
        cpu.push_back(threadCpuMs() - before);
    }
    std::sort(cpu.begin(), cpu.end());
    state.counters["median_cpu_ms"] = cpu.empty() ? 0.0 : cpu[cpu.size() / 2];
    std::printf("headless run frame: median main-thread CPU %.3f ms\n", cpu.empty() ? 0.0 : cpu[cpu.size() / 2]);
}
BENCHMARK(BM_RunFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// From the first scene to the first frame of a run.
void BM_StartToFirstRunFrame(benchmark::State& state)
{
    Game& game = Game::Get();
    for (auto _ : state) {
        state.counters["frames"] = static_cast<double>(game.StartToPlay());
        state.PauseTiming();
        game.PlayToHome();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstRunFrame)->Unit(benchmark::kMillisecond)->Iterations(2);

// Ten minutes of game time of sessions one after another: the peak memory
// after the first session against after all (growth should be near 0).
void BM_TenMinutesOfPlayMemory(benchmark::State& state)
{
    Game& game = Game::Get();
    for (auto _ : state) {
        game.StartToPlay();
        game.PlayToHome();
        const long first = PeakKilobytes();
        long frames = 0;
        while (frames < 60L * 60 * 10) {
            frames += game.StartToPlay();
            frames += game.PlayToHome();
        }
        state.counters["peak_mb"] = static_cast<double>(PeakKilobytes()) / 1024.0;
        state.counters["growth_mb"] = static_cast<double>(PeakKilobytes() - first) / 1024.0;
    }
}
BENCHMARK(BM_TenMinutesOfPlayMemory)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
