#include "online/HttpWaiter.h"

#include <mutex>
#include <vector>

#include "core/Global.h"
#include "engine/scene/Engine.h"
#include "engine/base/MainThread.h"
#include "engine/base/ThreadPool.h"
#include "engine/base/Time.h"
#include "online/ZindleHttp.h"

namespace korvan {

namespace {
std::mutex waitingMutex;
std::vector<std::shared_ptr<ZindleHttp>> waiting;

// The waiting task on the global object: the first test comes no earlier
// than the next frame, after the caller has attached its handler.
engine::Task WaitForExchange(std::shared_ptr<ZindleHttp> http)
{
    do {
        co_await engine::NextFrame();
    } while (!http->Poll(engine::Time::UnscaledTimeAsDouble()));
}

// Without a global object: one poll a frame through the main-thread queue: a callback posted while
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
        // The time-out counts from now.
        http->firstPoll_ = engine::Time::UnscaledTimeAsDouble();
        if (Global* global = Global::instance(); global && global->isActiveAndEnabled()) {
            global->StartTask(WaitForExchange(std::move(http)));
            return;
        }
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
