// Sessions drawn as a player sees them, at 1280 x 720 off-screen (Mesa's
// software rasteriser where there is no GPU): three runs one after another,
// each frame's wall time (simulation, drawing and the wait for the GPU) and
// the process's memory after each run.
//
// Goals: peak memory under 250 MB and flat from run to run; 95th percentile
// frame under 16.7 ms and no frame over 33 ms after the first run frame; the
// longest frame from pressing Play to the first run frame under 16.7 ms.
// Also printed: the longest splash frame and the first home frame drawn
// (loads and shader builds that stall the start).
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
#include "engine/base/Log.h"
#include "engine/input/ScriptedInput.h"
#include "engine/io/AppFolders.h"
#include "engine/io/Resources.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/GLUICanvas.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "flow/GameScenes.h"
#include "flow/RunStateMachine.h"
#include "flow/ScriptedPlayer.h"
#include "flow/ServiceWiring.h"

namespace {

using korvan::LevelState;
using korvan::RunStateMachine;
using Clock = std::chrono::steady_clock;

long StatusKilobytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return 0;
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[at];
}

void BM_RenderedThreeRunSession(benchmark::State& state)
{
    benchgame::StartEngine("korvan_rendered_bench");
    engine::Window window;
    std::string error;
    if (!window.Open("Korvan bench", 1280, 720, &error, engine::Window::Mode::Offscreen)) {
        state.SkipWithError(("no off-screen GL context: " + error).c_str());
        return;
    }
    engine::GLUICanvas canvas;
    engine::Engine::SetRenderer(&window.renderer());
    engine::DebugDraw::AttachTo(window.glRenderer());
    canvas.AttachTo(window.glRenderer());
    engine::Engine::SetCanvas(&canvas);
    engine::ScriptedInput input;
    korvan::ScriptedPlayer player(input);
    benchgame::WireGame(input);

    // Each frame's wall time; lastCpu holds its main-thread CPU time, which
    // a busy machine does not inflate (the GL driver's compiles and uploads
    // run on this thread; its rasteriser threads do not count).
    double lastCpu = 0.0;
    auto frame = [&] {
        const auto t0 = Clock::now();
        const double c0 = ThreadCpuMs();
        player.Feed();
        engine::Engine::Step();
        lastCpu = ThreadCpuMs() - c0;
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    auto scene = [] { return engine::SceneManager::ActiveScene().name(); };
    auto inPlay = [] { return RunStateMachine::instance && RunStateMachine::instance->state() == LevelState::Play; };

    for (auto _ : state) {
        engine::SceneManager::LoadScene(korvan::GameScenes::SPLASH);
        std::vector<double> runFrames;
        double worstRunFrame = 0.0;
        double worstPlayToRun = 0.0;
        std::vector<double> peakAfterRun;
        double worstSplash = 0.0;
        double firstHome = 0.0;
        double worstSplashCpu = 0.0;
        double firstHomeCpu = 0.0;
        double worstPlayToRunCpu = 0.0;
        // What the run frames sent to the GPU (buffer fills and mesh copies).
        std::vector<double> runUploads;
        double runUploadBytes = 0.0;
        for (int run = 0; run < 3; ++run) {
            // Home, until the scripted player presses Play.
            long guard = 0;
            while (scene() != "Home" && guard++ < 60 * 120) {
                const bool splash = scene() == "Splash";
                const double ms = frame();
                if (run == 0 && splash) {
                    worstSplash = std::max(worstSplash, ms);
                    worstSplashCpu = std::max(worstSplashCpu, lastCpu);
                }
            }
            if (run == 0) {
                firstHome = frame();
                firstHomeCpu = lastCpu;
            }
            while (scene() == "Home" && guard++ < 60 * 240)
                frame();
            // Pressed: the bridge, the run's load and its intro, to the first run frame.
            while (!inPlay() && guard++ < 60 * 360) {
                worstPlayToRun = std::max(worstPlayToRun, frame());
                worstPlayToRunCpu = std::max(worstPlayToRunCpu, lastCpu);
            }
            bool firstRunFrame = true;
            while (scene() != "Home" && guard++ < 60 * 60 * 10) {
                const double ms = frame();
                if (scene() == "Level") {
                    if (!firstRunFrame)
                        worstRunFrame = std::max(worstRunFrame, ms);
                    firstRunFrame = false;
                    runFrames.push_back(ms);
                    runUploads.push_back(window.glRenderer().stats().uploads);
                    runUploadBytes += static_cast<double>(window.glRenderer().stats().uploadedBytes);
                }
            }
            peakAfterRun.push_back(static_cast<double>(StatusKilobytes("VmHWM")) / 1024.0);
        }
        state.counters["p95_frame_ms"] = Percentile(runFrames, 0.95);
        state.counters["max_frame_ms"] = worstRunFrame;
        state.counters["play_to_run_max_ms"] = worstPlayToRun;
        state.counters["peak_mb"] = peakAfterRun.back();
        state.counters["growth_mb"] = peakAfterRun.back() - peakAfterRun.front();
        state.counters["frames"] = static_cast<double>(runFrames.size());
        state.counters["splash_max_ms"] = worstSplash;
        state.counters["first_home_frame_ms"] = firstHome;
        state.counters["splash_max_cpu_ms"] = worstSplashCpu;
        state.counters["first_home_frame_cpu_ms"] = firstHomeCpu;
        state.counters["play_to_run_max_cpu_ms"] = worstPlayToRunCpu;
        std::printf("main-thread CPU: worst splash frame %.2f ms, first home frame %.2f ms, worst frame from Play to "
                    "the run %.2f ms\n",
                    worstSplashCpu, firstHomeCpu, worstPlayToRunCpu);
        std::printf("wall: worst splash frame %.2f ms; first home frame %.2f ms\n", worstSplash, firstHome);
        state.counters["uploads_per_run_frame_median"] = Percentile(runUploads, 0.5);
        state.counters["upload_kb_per_run_frame"] =
            runFrames.empty() ? 0.0 : runUploadBytes / 1024.0 / static_cast<double>(runFrames.size());
        std::printf("rendered session: p95 frame %.2f ms, worst run frame %.2f ms, worst frame from Play to the run "
                    "%.2f ms, peak memory after each run %.0f / %.0f / %.0f MB\n",
                    Percentile(runFrames, 0.95), worstRunFrame, worstPlayToRun, peakAfterRun[0], peakAfterRun[1],
                    peakAfterRun[2]);
    }
    engine::Engine::SetRenderer(nullptr);
    engine::Engine::SetCanvas(nullptr);
    canvas.ReleaseGpu();
    engine::DebugDraw::ReleaseGpu();
    korvan::ServiceWiring::Shutdown();
    engine::Engine::Shutdown();
    window.Close();
}
BENCHMARK(BM_RenderedThreeRunSession)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
