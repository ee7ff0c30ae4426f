#pragma once

#include <cstddef>
#include <functional>

namespace engine {

// A fixed set of worker threads for background work (file writes and reads,
// parsing, HTTP waits). Work runs in submission order per worker, never on
// the main thread; results go back through MainThread::Post. A job that
// throws is logged and dropped.
class ThreadPool {
public:
    static void Run(std::function<void()> job);
    // A job the frame loop may wait for (reading a file the game asked to
    // load in the background): under the stepped clock a frame waits for
    // every such job submitted before it began, so that what a session does
    // never depends on how busy the machine is. Not for waits of unbounded
    // length (HTTP).
    static void RunFrameBound(std::function<void()> job);
    // How many frame-bound jobs were submitted so far (a barrier to wait at).
    static unsigned long long FrameBoundSubmitted();
    // Blocks until every frame-bound job submitted before the barrier ended.
    static void WaitFrameBound(unsigned long long barrier);
    static size_t WorkerCount();
    // Blocks until every job submitted so far has finished (tests, shutdown).
    static void WaitIdle();
};

} // namespace engine
