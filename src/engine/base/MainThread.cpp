#include "engine/base/MainThread.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Time.h"

namespace engine {

namespace {
std::mutex queueMutex;
std::vector<std::function<void()>> queue;
// Read from any thread, set by Engine::Init.
std::atomic<std::thread::id> mainThreadId{std::this_thread::get_id()};
} // namespace

void MainThread::Post(std::function<void()> callback)
{
    if (!callback)
        return;
    std::lock_guard lock(queueMutex);
    queue.push_back(std::move(callback));
}

void MainThread::PostAfterFrame(uint64_t frame, std::function<void()> callback)
{
    if (!callback)
        return;
    // Posted again while early: what is posted during a run waits for the
    // next frame's.
    Post([frame, callback = std::move(callback)]() mutable {
        if (Time::FrameCount() <= frame)
            PostAfterFrame(frame, std::move(callback));
        else
            callback();
    });
}

bool MainThread::IsMainThread() { return std::this_thread::get_id() == mainThreadId.load(); }

size_t MainThread::RunPending()
{
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(queueMutex);
        batch.swap(queue);
    }
    for (auto& cb : batch) {
        try {
            cb();
        } catch (const std::exception& e) {
            Log::Error(std::string("a main-thread callback failed: ") + e.what());
        } catch (...) {
            Log::Error("a main-thread callback failed");
        }
    }
    return batch.size();
}

size_t MainThread::PendingCount()
{
    std::lock_guard lock(queueMutex);
    return queue.size();
}

void MainThread::SetMainThread() { mainThreadId = std::this_thread::get_id(); }

void MainThread::Clear()
{
    // Dropped outside the lock: what a callback holds may post again as it goes.
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock(queueMutex);
        dropped.swap(queue);
    }
}

} // namespace engine
