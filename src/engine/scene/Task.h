#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class AsyncOperation;
class Component;
class Task;
class TaskHandle;

namespace detail {
struct TaskPromise;
using TaskCoroutine = std::coroutine_handle<TaskPromise>;

enum class WaitKind : uint8_t {
    None,       // running, or to be resumed at once
    NextFrame,  // the task phase of a later frame
    GameTime,   // game time reached `until`
    RealTime,   // real time reached `until`
    Condition,  // `condition` returns true (checked from the next frame)
    EndOfFrame, // the end of this frame (after late work and rendering)
};

// One started task: the outermost coroutine of a chain of tasks awaiting
// each other, and what its innermost one waits for.
struct TaskRoot {
    Component* owner = nullptr;
    TaskCoroutine top;
    std::coroutine_handle<> leaf;
    WaitKind wait = WaitKind::None;
    double until = 0.0;
    uint64_t frame = 0; // the frame in which the wait began
    std::function<bool()> condition;
    bool running = false;
    bool finished = false;
    bool stopRequested = false;

    ~TaskRoot();
};

struct TaskPromise {
    TaskRoot* root = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    Task get_return_object() noexcept;
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(TaskCoroutine self) noexcept;
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

// Sets what the innermost coroutine of a task waits for.
void BeginWait(TaskCoroutine h, WaitKind kind, double until, std::function<bool()> condition);
} // namespace detail

// A resumable task (a C++ coroutine): write a function returning
// engine::Task that uses co_await on the waits below, and start it with
// component->StartTask(Fn()). Nothing runs until it is started or awaited.
//
//   engine::Task Blink(Ref<GameObject> light)
//   {
//       while (light) {
//           light->SetActive(!light->activeSelf());
//           co_await engine::WaitSeconds(0.5f);
//       }
//   }
//
// Awaiting a Task that is not started (co_await Sub()) runs it inline as part
// of the current task; awaiting a TaskHandle waits for a task started
// separately. An exception that escapes a task ends it and is logged.
//
// Compiler caution (GCC 12): a lambda written inside a co_await expression
// is destroyed twice, which corrupts what it captures by value when that
// owns something (a Ref, shared_ptr, string, function, AsyncOperation).
// Capture by reference or plain values there, or name the wait first:
//
//   WaitUntil loaded([op] { return op.progress() >= 0.9f; });
//   co_await loaded;
class Task {
public:
    using promise_type = detail::TaskPromise;

    Task() = default;
    explicit Task(detail::TaskCoroutine h) : handle_(h) {}
    Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Task& operator=(Task&& o) noexcept
    {
        if (this != &o) {
            if (handle_)
                handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task()
    {
        if (handle_)
            handle_.destroy();
    }

    bool valid() const { return static_cast<bool>(handle_); }

    // Awaiting runs it inline.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(detail::TaskCoroutine parent) noexcept;
    void await_resume();

private:
    friend class Component;
    detail::TaskCoroutine Release() { return std::exchange(handle_, {}); }
    detail::TaskCoroutine handle_;
};

// A started task. Reads as done once the task has ended or was stopped
// (also when its owner was disabled or destroyed). Awaitable.
class TaskHandle {
public:
    TaskHandle() = default;
    bool IsDone() const { return !root_ || root_->finished; }
    bool IsRunning() const { return !IsDone(); }
    // Stops the task (see Component::StopTask).
    void Stop() const;
    bool operator==(const TaskHandle& o) const { return root_ == o.root_; }

    bool await_ready() const noexcept { return IsDone(); }
    void await_suspend(detail::TaskCoroutine h) const;
    void await_resume() const noexcept {}

private:
    friend class Component;
    friend class Scheduler;
    explicit TaskHandle(std::shared_ptr<detail::TaskRoot> root) : root_(std::move(root)) {}
    std::shared_ptr<detail::TaskRoot> root_;
};

// Waits until the task phase of the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::TaskCoroutine h) const;
    void await_resume() const noexcept {}
};

// Waits `seconds` of game time (never ends while the time scale is 0); at
// least until the next frame.
struct WaitSeconds {
    explicit WaitSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::TaskCoroutine h) const;
    void await_resume() const noexcept {}
};

// Waits `seconds` of real time, whatever the time scale; at least until the next frame.
struct WaitRealSeconds {
    explicit WaitRealSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::TaskCoroutine h) const;
    void await_resume() const noexcept {}
};

// Waits until the predicate returns true, checked once a frame from the next frame on.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::TaskCoroutine h) const;
    void await_resume() const noexcept {}
};

// Waits while the predicate returns true, checked once a frame from the next frame on.
struct WaitWhile {
    explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::TaskCoroutine h) const;
    void await_resume() const noexcept {}
};

// Waits until the end of the current frame (after late work, main-thread
// callbacks and rendering, before deferred destruction).
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::TaskCoroutine h) const;
    void await_resume() const noexcept {}
};

// A wait condition object polled once a frame: derive and override
// KeepWaiting, then co_await WaitFor(condition) (the object must outlive the wait).
class CustomWait {
public:
    virtual ~CustomWait() = default;
    virtual bool KeepWaiting() = 0;
};

struct WaitFor {
    explicit WaitFor(CustomWait& c) : condition(&c) {}
    CustomWait* condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::TaskCoroutine h) const;
    void await_resume() const noexcept {}
};

} // namespace engine
