/*
 * Runs coroutine tasks in the phases of a frame. StartRoot lists a task and runs it to its first
 * wait; BeginWait notes in the root what is waited for, and RunTasks or RunEndOfFrameTasks resumes
 * the innermost coroutine once that is met. Awaited child tasks share their parent's root and hand
 * control back when they end. Ending, failing and stopping all lead to Finalize, which destroys
 * the coroutine frames; Compact later drops finished roots from the list.
 */
#include "engine/scene/Task.h"

#include <exception>
#include <string>
#include <vector>

#include "engine/scene/AsyncOperation.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/scene/internal/Runtime.h"
#include "engine/scene/internal/Scheduler.h"

namespace engine {

namespace {
// Times within this much of a wait's end count as reached, so that stepped
// frames summing to the wait end it on the expected frame.
constexpr double TIME_TOLERANCE = 1e-7;

std::vector<std::shared_ptr<detail::TaskRoot>>& Roots()
{
    static std::vector<std::shared_ptr<detail::TaskRoot>> roots;
    return roots;
}

// The outermost coroutine stays suspended at its final point, so done() and its error can be read
// until Finalize destroys the frame.
bool reachedEnd(detail::TaskRoot& r) { return r.top && r.top.done(); }

std::string OwnerText(const detail::TaskRoot& r)
{
    if (!r.owner)
        return "a task";
    return "a task of " + r.owner->type().name() + " on \"" + r.owner->name() + "\"";
}

// Ends a task that is not running: its coroutine frames are destroyed.
void Finalize(detail::TaskRoot& r)
{
    if (r.finished)
        return;
    // Set before the frames go: a destructor in the coroutine may stop this task again, and that
    // call must return at once.
    r.finished = true;
    r.condition = nullptr;
    // The error lives in the promise, so it has to be logged before the frame is destroyed.
    if (r.top && r.top.done() && r.top.promise().error) {
        try {
            std::rethrow_exception(r.top.promise().error);
        } catch (const std::exception& e) {
            Log::Error(OwnerText(r) + " failed: " + e.what());
        } catch (...) {
            Log::Error(OwnerText(r) + " failed");
        }
    }
    if (Component* owner = r.owner) {
        auto& tasks = ComponentAccess::tasks(*owner);
        for (size_t i = 0; i < tasks.size(); ++i) {
            if (tasks[i].get() == &r) {
                // Keep the root alive while this runs.
                auto keep = std::move(tasks[i]);
                tasks.erase(tasks.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    // Emptied first so that the root's destructor does not destroy the frame again. Child frames
    // go with the Task objects held in their parents' frames.
    auto top = std::exchange(r.top, {});
    r.leaf = {};
    if (top)
        top.destroy();
}

void Resume(const std::shared_ptr<detail::TaskRoot>& root)
{
    detail::TaskRoot& r = *root;
    if (r.finished || !r.leaf)
        return;
    r.running = true;
    // Cleared before resuming, because the next co_await inside resume() writes its wait into
    // these same fields.
    r.wait = detail::WaitKind::None;
    r.condition = nullptr;
    r.leaf.resume();
    r.running = false;
    // A stop requested while the coroutine ran is carried out here, now that it is suspended and
    // its frame may be destroyed.
    if (reachedEnd(r) || r.stopRequested)
        Finalize(r);
}

bool Ready(detail::TaskRoot& r)
{
    const uint64_t frame = Time::FrameCount();
    switch (r.wait) {
    case detail::WaitKind::None: return true;
    case detail::WaitKind::NextFrame: return frame > r.frame;
    // A wait of 0.5 s begun in frame 10 at 2.0 ends at 2.5, in frame 11 at the earliest; a game
    // time of 2.49999995 already counts, as the tolerance lifts it past 2.5.
    case detail::WaitKind::GameTime: return frame > r.frame && Time::GameTimeAsDouble() + TIME_TOLERANCE >= r.until;
    case detail::WaitKind::RealTime: return frame > r.frame && Time::UnscaledTimeAsDouble() + TIME_TOLERANCE >= r.until;
    case detail::WaitKind::Condition: {
        if (frame <= r.frame)
            return false;
        bool met = false;
        bool failed = false;
        // Counted as running meanwhile: a condition that stops its own task
        // (by disabling its owner, say) must not free itself as it runs.
        r.running = true;
        try {
            met = !r.condition || r.condition();
        } catch (const std::exception& e) {
            Log::Error(OwnerText(r) + ": its wait condition failed: " + e.what());
            failed = true;
        } catch (...) {
            Log::Error(OwnerText(r) + ": its wait condition failed");
            failed = true;
        }
        r.running = false;
        if (!failed && !r.stopRequested)
            return met;
        // A condition that throws ends the task without resuming it, so the coroutine cannot catch
        // that error itself.
        r.stopRequested = true;
        Finalize(r);
        return false;
    }
    case detail::WaitKind::EndOfFrame: return false;
    }
    return false;
}

void Compact()
{
    std::erase_if(Roots(), [](const std::shared_ptr<detail::TaskRoot>& r) { return r->finished; });
}
} // namespace

namespace detail {

TaskRoot::~TaskRoot()
{
    if (top)
        top.destroy();
}

Task TaskPromise::get_return_object() noexcept { return Task(TaskCoroutine::from_promise(*this)); }

// A finished child makes its parent the leaf and continues it directly, within the same resume.
// The outermost coroutine has no continuation, so control returns to Resume, which finalizes the
// root.
std::coroutine_handle<> TaskPromise::FinalAwaiter::await_suspend(TaskCoroutine self) noexcept
{
    TaskPromise& p = self.promise();
    if (p.continuation) {
        if (p.root)
            p.root->leaf = p.continuation;
        return p.continuation;
    }
    return std::noop_coroutine();
}

void BeginWait(TaskCoroutine h, WaitKind kind, double until, std::function<bool()> condition)
{
    TaskRoot* r = h.promise().root;
    if (!r)
        return;
    // The waiting coroutine may be a nested child; resuming must enter there, not at the top.
    r->leaf = h;
    r->wait = kind;
    r->until = until;
    r->frame = Time::FrameCount();
    r->condition = std::move(condition);
}

} // namespace detail

// The child joins the parent's root and starts at once, so awaiting a Task costs no frame by
// itself.
std::coroutine_handle<> Task::await_suspend(detail::TaskCoroutine parent) noexcept
{
    auto& child = handle_.promise();
    child.root = parent.promise().root;
    child.continuation = parent;
    if (child.root)
        child.root->leaf = handle_;
    return handle_;
}

void Task::await_resume()
{
    // Passes the child's error into the parent, which may catch it; uncaught, it climbs level by
    // level to the outermost promise, where Finalize logs it.
    if (handle_ && handle_.promise().error)
        std::rethrow_exception(std::exchange(handle_.promise().error, nullptr));
}

void TaskHandle::Stop() const
{
    if (root_)
        internal::StopRoot(*root_);
}

void TaskHandle::await_suspend(detail::TaskCoroutine h) const
{
    auto root = root_;
    // Sharing the root keeps its finished flag readable after Compact has dropped it from the
    // list. A stopped or failed task also ends the wait, without an exception here.
    detail::BeginWait(h, detail::WaitKind::Condition, 0.0, [root] { return !root || root->finished; });
}

void NextFrame::await_suspend(detail::TaskCoroutine h) const
{
    detail::BeginWait(h, detail::WaitKind::NextFrame, 0.0, nullptr);
}

void WaitSeconds::await_suspend(detail::TaskCoroutine h) const
{
    detail::BeginWait(h, detail::WaitKind::GameTime, Time::GameTimeAsDouble() + seconds, nullptr);
}

void WaitRealSeconds::await_suspend(detail::TaskCoroutine h) const
{
    detail::BeginWait(h, detail::WaitKind::RealTime, Time::UnscaledTimeAsDouble() + seconds, nullptr);
}

void WaitUntil::await_suspend(detail::TaskCoroutine h) const
{
    // An empty predicate counts as met, so the task goes on in the next frame.
    detail::BeginWait(h, detail::WaitKind::Condition, 0.0, predicate);
}

void WaitWhile::await_suspend(detail::TaskCoroutine h) const
{
    auto p = predicate;
    detail::BeginWait(h, detail::WaitKind::Condition, 0.0, [p] { return !p || !p(); });
}

void EndOfFrame::await_suspend(detail::TaskCoroutine h) const
{
    detail::BeginWait(h, detail::WaitKind::EndOfFrame, 0.0, nullptr);
}

void WaitFor::await_suspend(detail::TaskCoroutine h) const
{
    CustomWait* c = condition;
    detail::BeginWait(h, detail::WaitKind::Condition, 0.0, [c] { return !c || !c->KeepWaiting(); });
}

void AsyncOperation::await_suspend(detail::TaskCoroutine h) const
{
    auto s = state_;
    detail::BeginWait(h, detail::WaitKind::Condition, 0.0, [s] { return s->done; });
}

namespace internal {

void StartRoot(const std::shared_ptr<detail::TaskRoot>& root)
{
    // Listed before it runs, so tasks that it starts itself come after it in the list.
    Roots().push_back(root);
    Resume(root);
}

void StopRoot(detail::TaskRoot& root)
{
    if (root.finished)
        return;
    // A running coroutine cannot have its frame destroyed beneath it; the flag leaves that to
    // Resume or Ready once control is back there.
    root.stopRequested = true;
    if (!root.running)
        Finalize(root);
}

void RunTasks()
{
    auto& roots = Roots();
    // Tasks started during the pass are appended beyond this count: with 3 roots, a new one gets
    // index 3 and is first looked at in the next pass.
    const size_t count = roots.size();
    for (size_t i = 0; i < count; ++i) {
        // A copy, not a reference: a task started by this one can make the vector reallocate.
        std::shared_ptr<detail::TaskRoot> r = roots[i];
        if (r->finished || r->running || r->wait == detail::WaitKind::EndOfFrame)
            continue;
        if (Ready(*r))
            Resume(r);
    }
    Compact();
}

void RunEndOfFrameTasks()
{
    auto& roots = Roots();
    // Each index is visited once, so a task that awaits the end of frame again is not resumed
    // twice in one pass.
    const size_t count = roots.size();
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<detail::TaskRoot> r = roots[i];
        if (!r->finished && !r->running && r->wait == detail::WaitKind::EndOfFrame)
            Resume(r);
    }
    Compact();
}

void ClearTasks()
{
    // The list is moved out first, so code run by frame destructors cannot change the one being
    // walked.
    auto roots = std::move(Roots());
    Roots().clear();
    for (auto& r : roots) {
        r->running = false;
        StopRoot(*r);
    }
}

size_t TaskCount()
{
    size_t n = 0;
    // Finished roots can stay listed until the next Compact, so they are left out of the count.
    for (const auto& r : Roots())
        n += r->finished ? 0 : 1;
    return n;
}

} // namespace internal

} // namespace engine
