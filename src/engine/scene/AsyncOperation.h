#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Task.h"

namespace engine {

namespace detail {
struct AsyncOperationState {
    float progress = 0.0f;
    bool done = false;
    bool allowActivation = true;
    std::string error;
    std::vector<std::function<void()>> onCompleted;
};
} // namespace detail

// A background operation (a scene load, a resource load): progress from 0
// to 1, done once finished. A scene load holds its progress at 0.9 while
// its activation is not allowed. Awaitable from a task: co_await op resumes
// in the first task phase after it is done (at once when it already is).
// Copies share one operation. Main thread only.
class AsyncOperation {
public:
    // An operation that is already done.
    AsyncOperation();

    float progress() const { return state_->progress; }
    bool isDone() const { return state_->done; }
    // Whether a finished scene load may replace the current scene.
    bool allowSceneActivation() const { return state_->allowActivation; }
    void SetAllowSceneActivation(bool allow) { state_->allowActivation = allow; }
    // Why the operation failed; empty when it did not.
    const std::string& error() const { return state_->error; }
    bool failed() const { return !state_->error.empty(); }
    // Called on the main thread when done (at once when already done).
    void OnCompleted(std::function<void()> callback);

    bool await_ready() const noexcept { return isDone(); }
    void await_suspend(detail::TaskCoroutine h) const;
    void await_resume() const noexcept {}

    // For producers: a new operation that is not done.
    static AsyncOperation Begin();
    void SetProgress(float progress) { state_->progress = progress; }
    void Complete(std::string error = {});
    // For producers: an operation that will never finish (its work was
    // dropped, the engine shut down) lets go of its waiters and what they
    // hold, which may be the operation itself.
    void Abandon() { state_->onCompleted.clear(); }

protected:
    explicit AsyncOperation(std::shared_ptr<detail::AsyncOperationState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::AsyncOperationState> state_;
};

// An operation with a result, read once done.
template <class T>
class AsyncResult : public AsyncOperation {
public:
    AsyncResult() : AsyncOperation(Begin()), value_(std::make_shared<T>()) {}
    const T& result() const { return *value_; }
    // For producers: sets the result and completes the operation.
    void Finish(T value, std::string error = {})
    {
        *value_ = std::move(value);
        Complete(std::move(error));
    }

private:
    std::shared_ptr<T> value_;
};

} // namespace engine
