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
    static size_t WorkerCount();
    // Blocks until every job submitted so far has finished (tests, shutdown).
    static void WaitIdle();
};

} // namespace engine
