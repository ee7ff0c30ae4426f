/*
 * Hands out object ids and the anchors that Ref watches, and defers destruction. Destroy only
 * queues an object's anchor with a due time; ProcessDestroyQueue later destroys whatever is due
 * and still alive. DontDestroyOnLoad moves a root object into the persistent scene, which loading
 * leaves standing.
 */
#include "engine/scene/Object.h"

#include <atomic>

#include "engine/scene/GameObject.h"
#include "engine/base/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/base/Time.h"
#include "engine/scene/Transform.h"
#include "engine/scene/internal/Runtime.h"

namespace engine {

namespace {
std::atomic<uint64_t> nextInstanceId{1};

struct QueuedDestroy {
    std::shared_ptr<detail::ObjectAnchor> anchor;
    double due; // game time; negative for "this frame"
};

std::vector<QueuedDestroy>& Queue()
{
    static std::vector<QueuedDestroy> queue;
    return queue;
}
} // namespace

// Made on first request, so an object without a Ref or a queued destruction carries no anchor.
std::shared_ptr<detail::ObjectAnchor> detail::AnchorOf(const Object& object)
{
    if (!object.anchor_) {
        object.anchor_ = std::make_shared<ObjectAnchor>();
        object.anchor_->target = const_cast<Object*>(&object);
    }
    return object.anchor_;
}

Object::Object(std::string name) : name_(std::move(name)), instanceId_(nextInstanceId.fetch_add(1)) {}

Object::~Object()
{
    // The anchor outlives the object while a Ref or queue entry shares it; nulling target is what
    // they notice.
    if (anchor_)
        anchor_->target = nullptr;
}

void Object::Destroy(Object* object, float delaySeconds)
{
    if (!object)
        return;
    if (dynamic_cast<Transform*>(object)) {
        Log::Error("Object::Destroy: a Transform cannot be destroyed on its own; destroy its game object");
        return;
    }
    // Leaves destroyPending_ unset, so an immediate Destroy can still overtake it. Called at game
    // time 5 with a delay of 2, the entry is due at 7.
    if (delaySeconds > 0.0f) {
        Queue().push_back({detail::AnchorOf(*object), Time::GameTimeAsDouble() + delaySeconds});
        return;
    }
    if (object->destroyPending_)
        return;
    object->destroyPending_ = true;
    Queue().push_back({detail::AnchorOf(*object), -1.0});
}

void Object::DontDestroyOnLoad(Object* object)
{
    if (!object)
        return;
    GameObject* go = dynamic_cast<GameObject*>(object);
    if (!go) {
        if (auto* c = dynamic_cast<Component*>(object))
            go = c->gameObject();
    }
    if (!go)
        return;
    if (go->transform()->parent()) {
        Log::Warning("Object::DontDestroyOnLoad: \"" + go->name() + "\" is not a root object and is not kept");
        return;
    }
    Scene& persistent = SceneManager::PersistentScene();
    Scene* current = go->scene();
    if (current == &persistent)
        return;
    if (current == &SceneAccess::TemplateScene()) {
        Log::Warning("Object::DontDestroyOnLoad: \"" + go->name() + "\" is a template");
        return;
    }
    if (current)
        SceneAccess::RemoveRoot(*current, go);
    SceneAccess::AddRoot(persistent, go);
    GameObjectAccess::SetSceneRecursive(*go, &persistent);
    GameObjectAccess::RefreshActiveState(*go);
}

namespace internal {

bool HasDueDestroys()
{
    const double now = Time::GameTimeAsDouble();
    for (const auto& q : Queue()) {
        // The tolerance absorbs float rounding: a delay of 0.1f is about 0.1000000015 as a double,
        // yet counts as reached at 0.1. ProcessDestroyQueue must use the same test.
        if (q.due < 0.0 || q.due <= now + 1e-7)
            return true;
    }
    return false;
}

void ProcessDestroyQueue()
{
    auto& queue = Queue();
    // Hooks run by a destruction may queue more; those are done in this pass too.
    for (int guard = 0; guard < 1000; ++guard) {
        const double now = Time::GameTimeAsDouble();
        std::vector<QueuedDestroy> due;
        std::vector<QueuedDestroy> later;
        for (auto& q : queue) {
            if (q.due < 0.0 || q.due <= now + 1e-7)
                due.push_back(std::move(q));
            else
                later.push_back(std::move(q));
        }
        // Replaced before anything is destroyed, because hooks may push to the queue and would
        // disturb a loop over it.
        queue = std::move(later);
        if (due.empty())
            return;
        for (auto& q : due) {
            // Null when the object is already gone, for example destroyed with its parent or
            // queued twice.
            if (Object* target = q.anchor->target)
                DestroyNow(*target);
        }
    }
    Log::Error("Object::Destroy: destruction keeps queueing further destruction; the rest waits for the next frame");
}

void ClearDestroyQueue() { Queue().clear(); }

} // namespace internal

} // namespace engine
