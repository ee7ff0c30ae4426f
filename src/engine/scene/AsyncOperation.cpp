/*
 * Settles an operation's shared state once and runs its waiters: callbacks queue up until
 * Complete, and one registered later runs at once.
 */
#include "engine/scene/AsyncOperation.h"

#include <exception>

#include "engine/base/Log.h"

namespace engine {

AsyncOperation::AsyncOperation() : state_(std::make_shared<detail::AsyncOperationState>())
{
    state_->done = true;
    state_->progress = 1.0f;
}

AsyncOperation AsyncOperation::Begin()
{
    return AsyncOperation(std::make_shared<detail::AsyncOperationState>());
}

void AsyncOperation::OnCompleted(std::function<void()> callback)
{
    if (!callback)
        return;
    if (state_->done) {
        callback();
        return;
    }
    state_->onCompleted.push_back(std::move(callback));
}

void AsyncOperation::Complete(std::string error)
{
    if (state_->done)
        return;
    state_->error = std::move(error);
    state_->progress = 1.0f;
    state_->done = true;
    // The list is moved out before the calls, so a callback may register another or call Abandon
    // without disturbing the loop. As done is already set, a callback added here runs at once.
    auto callbacks = std::move(state_->onCompleted);
    state_->onCompleted.clear();
    for (auto& cb : callbacks) {
        try {
            cb();
        } catch (const std::exception& e) {
            Log::Error(std::string("a completion callback failed: ") + e.what());
        }
    }
}

} // namespace engine
