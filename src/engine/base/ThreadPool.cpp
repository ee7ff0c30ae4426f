#include "engine/base/ThreadPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Log.h"

namespace engine {

namespace {
class Pool {
public:
    Pool()
    {
        const unsigned hw = std::thread::hardware_concurrency();
        const size_t n = std::clamp<size_t>(hw > 1 ? hw - 1 : 1, 2, 8);
        for (size_t i = 0; i < n; ++i)
            workers_.emplace_back([this] { Work(); });
    }

    ~Pool()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& w : workers_)
            w.join();
    }

    void Run(std::function<void()> job)
    {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            ++outstanding_;
        }
        wake_.notify_one();
    }

    void WaitIdle()
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return outstanding_ == 0; });
    }

    size_t Count() const { return workers_.size(); }

private:
    void Work()
    {
        while (true) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty())
                    return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            try {
                job();
            } catch (const std::exception& e) {
                Log::Error(std::string("a background job failed: ") + e.what());
            } catch (...) {
                Log::Error("a background job failed");
            }
            {
                std::lock_guard lock(mutex_);
                --outstanding_;
                if (outstanding_ == 0)
                    idle_.notify_all();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    size_t outstanding_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

Pool& Instance()
{
    static Pool pool;
    return pool;
}
} // namespace

void ThreadPool::Run(std::function<void()> job)
{
    if (job)
        Instance().Run(std::move(job));
}

size_t ThreadPool::WorkerCount() { return Instance().Count(); }
void ThreadPool::WaitIdle() { Instance().WaitIdle(); }

} // namespace engine
