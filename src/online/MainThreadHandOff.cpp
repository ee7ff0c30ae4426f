/*
 * Runs work on a pool thread and then passes done to the main thread, through a waiter or the
 * engine's queue.
 */
#include "online/MainThreadHandOff.h"

#include <memory>

#include "core/Global.h"
#include "engine/base/MainThread.h"
#include "engine/base/ThreadPool.h"

namespace korvan {

void MainThreadHandOff::Run(std::function<void()> work, std::function<void()> done)
{
    if (Global::instance()) {
        Global::Waiter waiter = Global::CreateWaiter(std::move(done));
        engine::ThreadPool::Run([work = std::move(work), waiter] {
            // Empty work is allowed; done is still handed over.
            if (work)
                work();
            Global::ReleaseWaiter(waiter);
        });
        return;
    }
    engine::ThreadPool::Run([work = std::move(work), done = std::move(done)]() mutable {
        if (work)
            work();
        // Moving done out needs the mutable lambda.
        engine::MainThread::Post(std::move(done));
    });
}

} // namespace korvan
