#pragma once

#include <cstdint>

namespace engine {

// Frame timing (main thread). Game time runs at the time scale; real time
// does not. Values are those of the current frame (inside fixed steps,
// GameTime and DeltaTime give the fixed step's time and fixedDeltaTime).
class Time {
public:
    // Game time in seconds at the start of this frame (scaled).
    static float GameTime();
    static double GameTimeAsDouble();
    // Game seconds of this frame: min(real delta, maximumDeltaTime) × timeScale.
    static float DeltaTime();
    // Real time in seconds at the start of this frame (unscaled).
    static float UnscaledTime();
    static double UnscaledTimeAsDouble();
    // Real seconds of this frame.
    static float UnscaledDeltaTime();
    // Real seconds since the engine started, read now (not per frame).
    static float RealtimeSinceStartup();

    static float TimeScale();
    // Negative values are taken as 0.
    static void SetTimeScale(float scale);

    static float FixedDeltaTime();
    // Values below 0.0001 s are taken as 0.0001 s.
    static void SetFixedDeltaTime(float seconds);
    // Game time of the current or last fixed step.
    static float FixedTime();
    static bool InFixedTimeStep();

    // Longest game frame; longer real frames are cut to it (default 1/3 s).
    static float MaximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);

    // Frames started since the engine started (the first frame is 1).
    static uint64_t FrameCount();

    // Frames per second the wall clock paces to; 0 or less runs unpaced.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);

private:
    friend class Engine;
    friend class Scheduler;
    static void Reset();
    static void BeginFrame(double realDelta);
    static void BeginFixedStep();
    static void EndFixedStep();
};

} // namespace engine
