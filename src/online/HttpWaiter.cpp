#include "online/HttpWaiter.h"

#include <mutex>
#include <vector>

#include "engine/Engine.h"
#include "engine/MainThread.h"
#include "engine/ThreadPool.h"
#include "engine/Time.h"
#include "online/ZindleHttp.h"

namespace korvan {

namespace {
std::mutex waitingMutex;
std::vector<std::shared_ptr<ZindleHttp>> waiting;

// One poll a frame through the main-thread queue: a callback posted while
// the queue runs waits for the next frame.
void PollEachFrame(std::shared_ptr<ZindleHttp> http)
{
    engine::MainThread::Post([http = std::move(http)]() mutable {
        if (!http->Poll(engine::Time::UnscaledTimeAsDouble()))
            PollEachFrame(std::move(http));
    });
}
} // namespace

void HttpWaiter::Begin(std::shared_ptr<ZindleHttp> http)
{
    engine::ThreadPool::Run([http] { http->Perform(); });
    if (engine::Engine::IsRunning()) {
        // The first poll marks the start of the time-out; the handler is
        // attached by the caller before the frame's callbacks run.
        http->firstPoll_ = engine::Time::UnscaledTimeAsDouble();
        PollEachFrame(std::move(http));
        return;
    }
    std::lock_guard lock(waitingMutex);
    waiting.push_back(std::move(http));
}

size_t HttpWaiter::PollAll(double now)
{
    std::vector<std::shared_ptr<ZindleHttp>> batch;
    {
        std::lock_guard lock(waitingMutex);
        batch = waiting;
    }
    for (auto& http : batch) {
        if (http->Poll(now)) {
            std::lock_guard lock(waitingMutex);
            std::erase(waiting, http);
        }
    }
    std::lock_guard lock(waitingMutex);
    return waiting.size();
}

size_t HttpWaiter::WaitingCount()
{
    std::lock_guard lock(waitingMutex);
    return waiting.size();
}

} // namespace korvan
