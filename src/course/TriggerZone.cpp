/*
 * Turns collider contacts into events per entity. OnTriggerEnter and OnTriggerExit keep a contact
 * count for each entity in detectedEntities, and the changes that matter go through Fire, which
 * calls back at once or after the delay.
 */
#include "course/TriggerZone.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Task.h"

namespace korvan {

namespace {

// Colliders of one rigidbody share its object as their key, so they are counted together.
engine::GameObject* EntityOf(engine::Collider& c)
{
    if (engine::Rigidbody* body = c.attachedRigidbody())
        return body->gameObject();
    return c.gameObject();
}

// The callback is taken by value so that it lives in the coroutine while it waits.
engine::Task Delayed(float seconds, std::function<void()> callback)
{
    co_await engine::WaitSeconds(seconds);
    callback();
}

} // namespace

void TriggerZone::Fire(std::function<void()> callback)
{
    if (delay <= 0.0f) {
        callback();
        return;
    }
    StartTask(Delayed(delay, std::move(callback)));
}

void TriggerZone::BroadcastMessage(engine::GameObject* target, const std::vector<std::string>& messages)
{
    if (!target)
        return;
    for (const auto& m : messages)
        target->SendMessage(m);
}

void TriggerZone::OnTriggerEnter(engine::Collider& other)
{
    if (!detectionLayer.Contains(other.gameObject()->layer()))
        return;
    engine::GameObject* entity = EntityOf(other);
    // The receiver is chosen now but resolved when the callback runs; BroadcastMessage skips it if
    // it is null by then.
    engine::Ref<engine::GameObject> ref(messageTarget.Get() ? messageTarget.Get() : entity);
    if (detectedEntities.empty()) {
        Fire([this, ref] {
            onOccupied();
            BroadcastMessage(ref.Get(), onOccupiedMessages);
        });
    }
    auto it = detectedEntities.find(entity);
    if (it != detectedEntities.end()) {
        // A body with two colliders reaches 2 here, so its exit is raised when the second one
        // leaves.
        ++it->second;
        return;
    }
    detectedEntities.emplace(entity, 1);
    Fire([this, ref] {
        onEnter();
        BroadcastMessage(ref.Get(), onEnterMessages);
    });
}

void TriggerZone::OnTriggerExit(engine::Collider& other)
{
    if (!detectionLayer.Contains(other.gameObject()->layer()))
        return;
    engine::GameObject* entity = EntityOf(other);
    auto it = detectedEntities.find(entity);
    // An entity that is not counted, for example after OnDisable cleared the map, raises nothing.
    if (it == detectedEntities.end())
        return;
    engine::Ref<engine::GameObject> ref(messageTarget.Get() ? messageTarget.Get() : entity);
    if (--it->second <= 0) {
        detectedEntities.erase(it);
        Fire([this, ref] {
            onExit();
            BroadcastMessage(ref.Get(), onExitMessages);
        });
    }
    if (detectedEntities.empty()) {
        Fire([this, ref] {
            onVacant();
            BroadcastMessage(ref.Get(), onVacantMessages);
        });
    }
}

void TriggerZone::OnDisable()
{
    detectedEntities.clear();
}

} // namespace korvan
