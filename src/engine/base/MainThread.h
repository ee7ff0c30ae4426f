#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace engine {

// Hand-over of work to the main thread: callbacks posted from any thread run
// on the main thread once per frame, after the late per-frame hooks, in
// posting order. Callbacks posted while they run wait for the next frame.
class MainThread {
public:
    static void Post(std::function<void()> callback);
    // As Post, but run no earlier than the frame after `frame` (the frame a
    // background job was asked in): however soon the job ends, its answer
    // reaches the game on the same frame, busy machine or not.
    static void PostAfterFrame(uint64_t frame, std::function<void()> callback);
    // Whether the calling thread is the engine's main thread (the thread
    // that called Engine::Init).
    static bool IsMainThread();
    // Runs the callbacks posted so far (done by the frame loop). Returns how many ran.
    static size_t RunPending();
    static size_t PendingCount();

private:
    friend class Engine;
    static void SetMainThread();
    static void Clear();
};

} // namespace engine
