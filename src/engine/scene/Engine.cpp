/*
 * Keeps one process-wide engine state and drives frames over it: Step reads the clock, then calls
 * component hooks, registered systems, the canvas and the renderer in a fixed order. Init resets
 * the clock, object runtime and scenes. Shutdown undoes this in an order that lets systems and
 * static holders let go while objects still exist. Registered systems and backends are raw
 * pointers owned by the caller, and an unset backend falls back to a null object held in the
 * state. Run repeats Step until asked to stop but does not shut down; that is left to Quit or
 * Shutdown.
 */
#include "engine/scene/Engine.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/scene/EngineSystem.h"
#include "engine/scene/InputBackend.h"
#include "engine/base/LayerMask.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/ThreadPool.h"
#include "engine/scene/NullInput.h"
#include "engine/scene/NullRenderer.h"
#include "engine/scene/NullUICanvas.h"
#include "engine/io/Prefs.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Screen.h"
#include "engine/base/Time.h"
#include "engine/scene/internal/Runtime.h"
#include "engine/scene/internal/Scheduler.h"

namespace engine {

Event<> Engine::frameEnded;

namespace {
using SteadyClock = std::chrono::steady_clock;

struct EngineState {
    bool running = false;
    bool quitRequested = false;
    bool paused = false;
    Engine::Options options;
    SteadyClock::time_point lastFrame;
    // Game seconds not yet spent on fixed steps; the remainder carries over to the next frame.
    double fixedAccumulator = 0.0;
    std::vector<EngineSystem*> systems;
    NullRenderer nullRenderer;
    NullInput nullInput;
    NullUICanvas nullCanvas;
    Renderer* renderer = nullptr;
    InputBackend* input = nullptr;
    UICanvas* canvas = nullptr;
};

// Built on first use, so static initialisers elsewhere can register systems or backends before
// main.
EngineState& S()
{
    static EngineState s;
    return s;
}

// Runs fn on a snapshot of the list, so a system added during a pass is first called in the next
// pass. A throwing system is logged and the others still run.
template <class Fn>
void ForSystems(Fn&& fn)
{
    auto systems = S().systems; // a system may remove itself
    for (EngineSystem* sys : systems) {
        try {
            fn(*sys);
        } catch (const std::exception& e) {
            Log::Error(std::string("an engine system failed: ") + e.what());
        }
    }
}

// Checks each component again just before sending, because an earlier hook may have disabled it.
void Notify(void (*send)(Component&))
{
    for (Component* c : internal::EnabledComponents()) {
        Ref<Component> alive(c);
        if (alive && ComponentAccess::enabledActive(*c))
            send(*c);
    }
}

} // namespace

void Engine::Init() { Init(Options{}); }

void Engine::Init(const Options& options)
{
    // Must come before the setup below, since Shutdown also unregisters the systems. Systems added
    // while the engine was stopped stay registered.
    if (S().running)
        Shutdown();
    auto& s = S();
    s.options = options;
    if (s.options.steppedDeltaTime <= 0.0f)
        s.options.steppedDeltaTime = 1.0f / 60.0f;
    // With a limit of 0 the loop in Step would drop the backlog before running any fixed step.
    if (s.options.maxFixedStepsPerFrame < 1)
        s.options.maxFixedStepsPerFrame = 1;
    s.running = true;
    s.quitRequested = false;
    s.paused = false;
    s.fixedAccumulator = 0.0;
    // The first wall-clock delta is measured from here.
    s.lastFrame = SteadyClock::now();
    // The calling thread becomes the main thread, so call Init from the thread that will run Step.
    MainThread::SetMainThread();
    Time::Reset();
    internal::ResetObjectRuntime();
    SceneManager::Reset();
}

static std::vector<void (*)()>& ShutdownReleases()
{
    static std::vector<void (*)()> releases;
    return releases;
}

void Engine::AtShutdown(void (*release)())
{
    auto& releases = ShutdownReleases();
    // A release function registered twice still runs once per shutdown. The list is not cleared,
    // so it serves later shutdowns too.
    if (release != nullptr && std::find(releases.begin(), releases.end(), release) == releases.end())
        releases.push_back(release);
}

// Does nothing when the engine is not running. The options and the chosen renderer, input and
// canvas are kept for the next Init.
void Engine::Shutdown()
{
    auto& s = S();
    if (!s.running)
        return;
    ForSystems([](EngineSystem& sys) { sys.OnShutdown(); });
    for (void (*release)() : ShutdownReleases())
        release();
    internal::ClearTasks();
    SceneManager::Shutdown();
    // Clears again, because hooks run while the scenes are torn down may have started new tasks.
    internal::ClearTasks();
    internal::ResetObjectRuntime();
    MainThread::Clear();
    s.systems.clear();
    s.running = false;
    s.quitRequested = false;
    s.paused = false;
    Time::Reset();
    RenderSettings::ResetCurrent();
}

bool Engine::IsRunning() { return S().running; }

void Engine::Step()
{
    auto& s = S();
    // An engine that was never started, or was shut down, starts here with default options.
    if (!s.running)
        Init();

    // Background reads asked for before this frame end within it under the
    // stepped clock, whatever else the machine is doing.
    const bool lockstep = s.options.clock == Clock::Stepped;
    const unsigned long long readsBefore = lockstep ? ThreadPool::FrameBoundSubmitted() : 0;

    // 1. Clock.
    double realDelta = s.options.steppedDeltaTime;
    if (s.options.clock == Clock::Wall) {
        const int fps = Time::TargetFrameRate();
        // A target of zero or less means no pacing.
        if (fps > 0) {
            const auto frameLength = std::chrono::duration<double>(1.0 / fps);
            // Counted from the start of the previous frame, so work already done shortens the
            // sleep: at 50 frames per second a frame lasts 20 ms, and 12 ms of work leaves 8 ms to
            // sleep.
            const auto due = s.lastFrame + std::chrono::duration_cast<SteadyClock::duration>(frameLength);
            if (SteadyClock::now() < due)
                std::this_thread::sleep_until(due);
        }
        // Read after the sleep, so the delta includes the wait.
        const auto now = SteadyClock::now();
        realDelta = std::chrono::duration<double>(now - s.lastFrame).count();
        s.lastFrame = now;
    }
    Time::BeginFrame(realDelta);
    input().BeginFrame();

    // 2-3. Starts, then fixed steps.
    internal::RunPendingStarts();
    // Adds scaled game time, so a zero delta brings no fixed steps closer.
    s.fixedAccumulator += Time::DeltaTime();
    const double step = Time::FixedDeltaTime();
    int steps = 0;
    // With a fixed delta of 0.02 and frames of 0.015, the first frame runs no step, the second
    // reaches 0.03, runs one and keeps 0.01. The small tolerance counts a sum that rounding left
    // just short of a full step.
    while (s.fixedAccumulator + 1e-9 >= step) {
        if (steps >= s.options.maxFixedStepsPerFrame) {
            // Too far behind: drop the backlog instead of spiralling.
            s.fixedAccumulator = 0.0;
            break;
        }
        s.fixedAccumulator -= step;
        ++steps;
        Time::BeginFixedStep();
        internal::RunFixedUpdate();
        ForSystems([&](EngineSystem& sys) { sys.OnFixedStep(static_cast<float>(step)); });
        Time::EndFixedStep();
    }
    // The tolerance above can leave a tiny negative remainder after the last subtraction.
    if (s.fixedAccumulator < 0.0)
        s.fixedAccumulator = 0.0;

    // 4-5. Starts of components enabled meanwhile, per-frame hooks, tasks.
    internal::RunPendingStarts();
    internal::RunUpdate();
    internal::RunTasks();
    const float dt = Time::DeltaTime();
    ForSystems([&](EngineSystem& sys) { sys.OnUpdate(dt); });

    // 6. Late hooks.
    internal::RunLateUpdate();
    ForSystems([](EngineSystem& sys) { sys.OnLateUpdate(); });

    // 7. Main-thread callbacks.
    if (lockstep)
        ThreadPool::WaitFrameBound(readsBefore);
    MainThread::RunPending();

    // 8. Rendering and end-of-frame tasks.
    canvas().BeginFrame();
    ForSystems([](EngineSystem& sys) { sys.OnDrawUI(canvas()); });
    RenderFrame frame;
    // The frame only borrows these addresses, so rendering comes before the destruction and scene
    // changes below.
    frame.activeScene = &SceneManager::ActiveScene();
    frame.persistentScene = &SceneManager::PersistentScene();
    frame.settings = &RenderSettings::Current();
    frame.frameCount = Time::FrameCount();
    renderer().Render(frame);
    canvas().EndFrame();
    internal::RunEndOfFrameTasks();

    // 9. Deferred destruction, scene loads.
    internal::ProcessDestroyQueue();
    SceneManager::EndOfFrame();
    frameEnded.Invoke();
}

void Engine::Run(long frameLimit)
{
    long frames = 0;
    // The request is tested before each frame, so one made during a frame lets that frame finish,
    // and one already pending runs no frame.
    while (!IsQuitRequested() && (frameLimit <= 0 || frames < frameLimit)) {
        Step();
        ++frames;
    }
}

void Engine::Quit()
{
    if (!S().running)
        return;
    // The notice goes out while objects are still alive, and the save follows it so that settings
    // changed by the hooks are included.
    Notify([](Component& c) { internal::SafeHook(c, &Component::OnApplicationQuit, "OnApplicationQuit"); });
    Prefs::Save();
    Shutdown();
}

void Engine::RequestQuit() { S().quitRequested = true; }
bool Engine::IsQuitRequested() { return S().quitRequested; }

// Repeating the current state sends nothing. Step does not read this flag, so frames go on for as
// long as the caller keeps stepping.
void Engine::SetApplicationPaused(bool paused)
{
    auto& s = S();
    if (s.paused == paused)
        return;
    // Set before the hooks, so a hook that asks IsApplicationPaused sees the new value.
    s.paused = paused;
    for (Component* c : internal::EnabledComponents()) {
        Ref<Component> alive(c);
        if (!alive || !ComponentAccess::enabledActive(*c))
            continue;
        try {
            c->OnApplicationPause(paused);
        } catch (const std::exception& e) {
            Log::Error("OnApplicationPause of " + c->type().name() + " on \"" + c->name() + "\" failed: " + e.what());
        }
    }
    if (paused)
        Prefs::Save();
}

bool Engine::IsApplicationPaused() { return S().paused; }
Engine::Clock Engine::clock() { return S().options.clock; }
const Engine::Options& Engine::options() { return S().options; }

void Engine::AddSystem(EngineSystem* system)
{
    if (!system)
        return;
    auto& v = S().systems;
    // A second entry would make the system run twice in each pass.
    if (std::find(v.begin(), v.end(), system) == v.end())
        v.push_back(system);
}

void Engine::RemoveSystem(EngineSystem* system) { std::erase(S().systems, system); }

void Engine::SetRenderer(Renderer* r) { S().renderer = r; }
// Looked up on each call, so a backend set during a frame is used from the next call on.
Renderer& Engine::renderer() { return S().renderer ? *S().renderer : S().nullRenderer; }
void Engine::SetInput(InputBackend* i) { S().input = i; }
InputBackend& Engine::input() { return S().input ? *S().input : S().nullInput; }
void Engine::SetCanvas(UICanvas* c) { S().canvas = c; }
UICanvas& Engine::canvas() { return S().canvas ? *S().canvas : S().nullCanvas; }

} // namespace engine
