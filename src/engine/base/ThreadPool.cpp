/*
 * Runs queued jobs on a fixed group of threads that share one mutex-guarded deque, through a
 * single pool created on first use. A job is pushed and counted under the lock, one sleeping
 * worker is woken, and the count drops only after the job has returned or thrown. Frame-bound jobs
 * travel the same queue but also hold a numbered ticket, so a caller can take the submitted count
 * as a barrier and wait for just the earlier ones.
 */
#include "engine/base/ThreadPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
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
        // One hardware thread is left free, within 2 to 8 workers: 4 gives 3, 16 gives 8, and an
        // unknown count of 0 gives 2.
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

    void RunFrameBound(std::function<void()> job)
    {
        unsigned long long id = 0;
        {
            std::lock_guard lock(mutex_);
            id = frameBoundSubmitted_++;
            frameBoundOpen_.insert(id);
        }
        // The ticket is opened before queuing, so a barrier read after submission already covers
        // this job. Close gives it back from its destructor, so a throwing job cannot leave a
        // waiter blocked.
        Run([this, id, job = std::move(job)] {
            struct Close {
                Pool* pool;
                unsigned long long id;
                ~Close() { pool->CloseFrameBound(id); }
            } close{this, id};
            job();
        });
    }

    unsigned long long FrameBoundSubmitted()
    {
        std::lock_guard lock(mutex_);
        return frameBoundSubmitted_;
    }

    void WaitFrameBound(unsigned long long barrier)
    {
        std::unique_lock lock(mutex_);
        // The set is ordered, so its first element is the oldest open ticket. With barrier 3, an
        // open ticket 1 blocks, while tickets 3 and up do not.
        frameBoundDone_.wait(lock, [&] { return frameBoundOpen_.empty() || *frameBoundOpen_.begin() >= barrier; });
    }

    void WaitIdle()
    {
        std::unique_lock lock(mutex_);
        // Running jobs count as outstanding too, so a job that calls this would wait for itself.
        idle_.wait(lock, [this] { return outstanding_ == 0; });
    }

    size_t Count() const { return workers_.size(); }

private:
    void CloseFrameBound(unsigned long long id)
    {
        {
            std::lock_guard lock(mutex_);
            frameBoundOpen_.erase(id);
        }
        frameBoundDone_.notify_all();
    }

    void Work()
    {
        while (true) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                // Stopping alone does not end a worker: it leaves only once the queue is empty, so
                // destruction still runs the jobs already queued.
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
    std::condition_variable frameBoundDone_;
    std::set<unsigned long long> frameBoundOpen_;
    unsigned long long frameBoundSubmitted_ = 0;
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

void ThreadPool::RunFrameBound(std::function<void()> job)
{
    if (job)
        Instance().RunFrameBound(std::move(job));
}

unsigned long long ThreadPool::FrameBoundSubmitted() { return Instance().FrameBoundSubmitted(); }
void ThreadPool::WaitFrameBound(unsigned long long barrier) { Instance().WaitFrameBound(barrier); }

size_t ThreadPool::WorkerCount() { return Instance().Count(); }
void ThreadPool::WaitIdle() { Instance().WaitIdle(); }

} // namespace engine
