/*
 * Moves components through their hooks and keeps the process-wide lists that the frame phases
 * walk: enabled components and those awaiting Start. Activate runs Awake, registers the component
 * and queues its Start; Deactivate stops its tasks and unregisters it; Teardown adds OnDestroy.
 * Each component stores its own slot in both lists, so leaving one only nulls that slot.
 * RunPendingStarts has to come before an update phase for new components to take part in it, as
 * RunPhase skips those not started.
 */
#include "engine/scene/Component.h"

#include <exception>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/base/Log.h"
#include "engine/scene/Task.h"
#include "engine/scene/Transform.h"
#include "engine/scene/internal/Runtime.h"
#include "engine/scene/internal/Scheduler.h"

namespace engine {

namespace {
// The pointers are not owned: a component's destructor takes it out of both lists. Null marks a
// vacated slot, and while iterating is above zero the slots must not move.
struct HookLists {
    std::vector<Component*> enabled;
    bool enabledDirty = false;
    int iterating = 0;
    std::vector<Component*> pendingStart;
};

HookLists& Lists()
{
    static HookLists lists;
    return lists;
}

void CompactEnabled()
{
    auto& l = Lists();
    if (!l.enabledDirty || l.iterating > 0)
        return;
    // Live entries slide down over the nulls in their old order: [A, null, B] becomes [A, B], and
    // B's stored index goes from 2 to 1. During a phase this would make the loop skip components,
    // hence the check above.
    size_t out = 0;
    for (size_t i = 0; i < l.enabled.size(); ++i) {
        Component* c = l.enabled[i];
        if (!c)
            continue;
        ComponentAccess::updateIndex(*c) = static_cast<int>(out);
        l.enabled[out++] = c;
    }
    l.enabled.resize(out);
    l.enabledDirty = false;
}

template <void (Component::*Hook)(), bool (ComponentType::*Runs)() const>
void RunPhase(const char* name)
{
    auto& l = Lists();
    ++l.iterating;
    // The count is fixed on entry, so a component enabled by a hook waits for the next phase.
    // Access is by index because such an append may reallocate the list.
    const size_t count = l.enabled.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = l.enabled[i];
        if (c && ComponentAccess::started(*c) && (c->type().*Runs)())
            internal::SafeHook(*c, Hook, name);
    }
    --l.iterating;
    CompactEnabled();
}
} // namespace

Component::Component() : Object(std::string()) {}

Component::~Component()
{
    if (updateIndex_ >= 0)
        internal::UnregisterEnabled(*this);
    if (pendingStartIndex_ >= 0)
        internal::UnqueueStart(*this);
    auto tasks = std::move(tasks_);
    for (auto& t : tasks) {
        // A root is shared and may outlive this component, so its pointer back is cleared before
        // the stop.
        t->owner = nullptr;
        internal::StopRoot(*t);
    }
}

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const
{
    static const std::string empty;
    return gameObject_ ? gameObject_->name() : empty;
}

void Component::SetName(std::string name)
{
    if (gameObject_)
        gameObject_->SetName(std::move(name));
}

void Component::SetEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (!receivesHooks_ || destroyed_)
        return;
    if (enabled) {
        // Before Awake only the flag changes. Activate reads it when called later, so a component
        // disabled early gets Awake but no OnEnable.
        if (awake_ && gameObject_ && gameObject_->activeInHierarchy())
            ComponentAccess::Activate(*this);
    } else {
        ComponentAccess::Deactivate(*this);
    }
}

bool Component::isActiveAndEnabled() const
{
    return enabled_ && !destroyed_ && gameObject_ && gameObject_->activeInHierarchy();
}

TaskHandle Component::StartTask(Task task)
{
    if (!task.valid())
        return {};
    if (!enabled_ || destroyed_ || !gameObject_ || !gameObject_->activeInHierarchy()) {
        Log::Warning("StartTask: \"" + name() + "\" (" + type_->name() +
                     ") is not enabled on an active object; the task does not run");
        return {};
    }
    auto root = std::make_shared<detail::TaskRoot>();
    root->owner = this;
    root->top = task.Release();
    root->top.promise().root = root.get();
    root->leaf = root->top;
    // Listed before it starts, because the body runs at once up to its first wait and may already
    // disable its component, which has to find the task here.
    tasks_.push_back(root);
    internal::StartRoot(root);
    return TaskHandle(root);
}

void Component::StopTask(const TaskHandle& handle)
{
    if (handle.root_ && handle.root_->owner == this)
        internal::StopRoot(*handle.root_);
}

void Component::StopAllTasks()
{
    if (tasks_.empty())
        return;
    // A copy is walked since stopping a task may change tasks_; it also keeps each root alive
    // through its StopRoot call.
    auto tasks = tasks_;
    for (auto& t : tasks)
        internal::StopRoot(*t);
}

size_t Component::RunningTaskCount() const
{
    size_t n = 0;
    for (const auto& t : tasks_)
        n += t->finished ? 0 : 1;
    return n;
}

void ComponentAccess::Activate(Component& c)
{
    if (!c.receivesHooks_ || c.destroyed_)
        return;
    GameObject* go = c.gameObject_;
    if (!c.awake_) {
        // Set before the call, so that an Awake leading back into Activate does not run twice.
        c.awake_ = true;
        internal::SafeHook(c, &Component::Awake, "Awake");
        // Awake may have deactivated the object or destroyed the component; OnEnable must not
        // follow then.
        if (!go->activeInHierarchy() || c.destroyed_)
            return;
    }
    if (c.enabled_ && !c.enabledActive_) {
        // The flag and the list entry come before OnEnable, so a hook that disables its own
        // component finds both to undo.
        c.enabledActive_ = true;
        internal::RegisterEnabled(c);
        if (!c.started_ && c.pendingStartIndex_ < 0)
            internal::QueueStart(c);
        internal::SafeHook(c, &Component::OnEnable, "OnEnable");
    }
}

void ComponentAccess::Deactivate(Component& c)
{
    // Tasks stop ahead of the early return because Awake can start one while enabledActive_ is
    // still false.
    c.StopAllTasks();
    if (!c.enabledActive_)
        return;
    c.enabledActive_ = false;
    internal::UnregisterEnabled(c);
    internal::SafeHook(c, &Component::OnDisable, "OnDisable");
}

void ComponentAccess::RunStart(Component& c)
{
    if (c.started_ || !c.enabledActive_ || c.destroyed_)
        return;
    c.started_ = true;
    internal::SafeHook(c, &Component::Start, "Start");
}

void ComponentAccess::Teardown(Component& c)
{
    // Lookups must no longer find it.
    if (c.gameObject_)
        c.gameObject_->lookupCache_.clear();
    if (c.destroyed_ || !c.receivesHooks_) {
        c.destroyed_ = true;
        return;
    }
    // Set before the hooks, so that OnDisable and OnDestroy cannot start tasks, enable the
    // component again or enter a second teardown.
    c.destroyed_ = true;
    Deactivate(c);
    if (c.awake_)
        internal::SafeHook(c, &Component::OnDestroy, "OnDestroy");
    c.StopAllTasks();
}

namespace internal {

// An exception is logged and goes no further, so the other components still get their hooks. Flags
// set by the caller stay set: an Awake or Start that threw is not tried again.
void SafeHook(Component& c, void (Component::*hook)(), const char* hookName)
{
    try {
        (c.*hook)();
    } catch (const std::exception& e) {
        Log::Error(std::string(hookName) + " of " + c.type().name() + " on \"" + c.name() + "\" failed: " + e.what());
    } catch (...) {
        Log::Error(std::string(hookName) + " of " + c.type().name() + " on \"" + c.name() + "\" failed");
    }
}

void RegisterEnabled(Component& c)
{
    auto& l = Lists();
    int& index = ComponentAccess::updateIndex(c);
    if (index >= 0)
        return;
    index = static_cast<int>(l.enabled.size());
    l.enabled.push_back(&c);
}

void UnregisterEnabled(Component& c)
{
    auto& l = Lists();
    int& index = ComponentAccess::updateIndex(c);
    if (index < 0)
        return;
    l.enabled[static_cast<size_t>(index)] = nullptr;
    index = -1;
    // Compacted after the next hook phase, so that a mass teardown stays linear.
    l.enabledDirty = true;
}

void QueueStart(Component& c)
{
    auto& l = Lists();
    ComponentAccess::pendingStartIndex(c) = static_cast<int>(l.pendingStart.size());
    l.pendingStart.push_back(&c);
}

void UnqueueStart(Component& c)
{
    auto& l = Lists();
    int& index = ComponentAccess::pendingStartIndex(c);
    if (index < 0)
        return;
    l.pendingStart[static_cast<size_t>(index)] = nullptr;
    index = -1;
}

void RunPendingStarts()
{
    auto& l = Lists();
    // Start hooks may enable further components; they start in this pass too.
    for (size_t i = 0; i < l.pendingStart.size(); ++i) {
        Component* c = l.pendingStart[i];
        if (!c)
            continue;
        l.pendingStart[i] = nullptr;
        // Released even when RunStart declines because the component was disabled while queued;
        // with the index back at -1, its next enable can queue it again.
        ComponentAccess::pendingStartIndex(*c) = -1;
        ComponentAccess::RunStart(*c);
    }
    l.pendingStart.clear();
}

void RunFixedUpdate() { RunPhase<&Component::FixedUpdate, &ComponentType::runsFixedUpdate>("FixedUpdate"); }
void RunUpdate() { RunPhase<&Component::Update, &ComponentType::runsUpdate>("Update"); }
void RunLateUpdate() { RunPhase<&Component::LateUpdate, &ComponentType::runsLateUpdate>("LateUpdate"); }

// A snapshot, so changes to the list do not disturb a walk over it, but its pointers dangle once
// their components are destroyed.
std::vector<Component*> EnabledComponents()
{
    std::vector<Component*> out;
    for (Component* c : Lists().enabled) {
        if (c)
            out.push_back(c);
    }
    return out;
}

size_t EnabledCount()
{
    size_t n = 0;
    for (Component* c : Lists().enabled)
        n += c ? 1 : 0;
    return n;
}

void ResetObjectRuntime()
{
    // Stored slots are reset before the lists are emptied; a component that outlives this would
    // otherwise write to a slot that is gone when it is destroyed.
    auto& l = Lists();
    for (Component* c : l.enabled) {
        if (c)
            ComponentAccess::updateIndex(*c) = -1;
    }
    for (Component* c : l.pendingStart) {
        if (c)
            ComponentAccess::pendingStartIndex(*c) = -1;
    }
    l.enabled.clear();
    l.pendingStart.clear();
    l.enabledDirty = false;
    l.iterating = 0;
    ClearDestroyQueue();
}

} // namespace internal

} // namespace engine
