#pragma once

#include "engine/base/Event.h"

namespace engine {

class EngineSystem;
class InputBackend;
class Renderer;
class UICanvas;

// The frame loop. One call of Step runs one frame:
// 1. the clock advances (real delta; game delta = min(real, maximum) × scale);
// 2. pending Start hooks;
// 3. fixed steps while the accumulated game time holds a fixed delta
//    (FixedUpdate hooks, then each system's OnFixedStep: physics and contacts);
// 4. pending Start hooks of components enabled meanwhile, then Update hooks;
// 5. resumable tasks; systems' OnUpdate;
// 6. LateUpdate hooks; systems' OnLateUpdate;
// 7. main-thread callbacks (MainThread::Post);
// 8. rendering, then end-of-frame tasks;
// 9. deferred destruction, then scene loads and activations.
// Main thread only.
class Engine {
public:
    enum class Clock {
        Wall,    // real time from the system clock, paced to the target frame rate
        Stepped, // every frame advances real time by a fixed delta, as fast as possible
    };

    struct Options {
        Clock clock = Clock::Stepped;
        // Real seconds per frame of the stepped clock.
        float steppedDeltaTime = 1.0f / 60.0f;
        // Most fixed steps per frame; the rest of the backlog is dropped.
        int maxFixedStepsPerFrame = 8;
    };

    // Starts the engine: clock and time reset, a default empty scene active.
    // Calling it again while running shuts down first.
    static void Init(const Options& options);
    static void Init();
    // Destroys every object (with OnDisable/OnDestroy), stops every task and
    // drops pending work. Does not send the quit notice (see Quit).
    static void Shutdown();
    static bool IsRunning();

    static void Step();
    // Steps until a quit is requested (or frameLimit frames, when above 0).
    static void Run(long frameLimit = 0);

    // Sends OnApplicationQuit to every enabled component, saves the local
    // settings, then shuts down.
    static void Quit();
    // Asks the loop (Run, or the app's own loop) to stop after this frame.
    static void RequestQuit();
    static bool IsQuitRequested();

    // The application went to the background (true) or came back (false):
    // OnApplicationPause to every enabled component; going to the background
    // saves the local settings.
    static void SetApplicationPaused(bool paused);
    static bool IsApplicationPaused();

    static Clock clock();
    static const Options& options();

    // Systems stepped with the frame; not owned.
    static void AddSystem(EngineSystem* system);
    static void RemoveSystem(EngineSystem* system);

    // Platform seams; not owned, nullptr restores the null implementation.
    static void SetRenderer(Renderer* renderer);
    static Renderer& renderer();
    static void SetInput(InputBackend* input);
    static InputBackend& input();
    static void SetCanvas(UICanvas* canvas);
    static UICanvas& canvas();

    // Raised at the end of every frame, after deferred destruction.
    static Event<> frameEnded;

    // Called at every shutdown, before any object is destroyed, for the
    // program's lifetime: where a static holds objects (templates kept
    // between scenes), it lets them go here, so the next Init never finds
    // them dangling. Register once, from a static initialiser or before Init.
    static void AtShutdown(void (*release)());
};

} // namespace engine
