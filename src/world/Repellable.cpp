/*
 * Takes an object from being caught by a push volume to its destruction or switch-off. The trigger
 * stores the push, joins its item list, frees the body and starts a task that watches time and
 * distance. The push then drives the forces through the list, while a collision or the task ends
 * the flight. OnDisable leaves the list and clears the state for the next use.
 */
#include "world/Repellable.h"

#include <glm/geometric.hpp>

#include "core/SessionTally.h"
#include "engine/base/LayerMask.h"
#include "engine/base/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/IDestructible.h"
#include "world/IRepelReaction.h"
#include "world/PowerupPush.h"

namespace korvan {

int Repellable::repelLayer = -1;

namespace {

// Gives the first component that implements the interface, or nullptr when none does.
template <class I>
I* FindInterface(engine::GameObject& go)
{
    for (engine::Component* c : go.GetComponents<engine::Component>())
        if (I* i = dynamic_cast<I*>(c))
            return i;
    return nullptr;
}

} // namespace

void Repellable::Awake()
{
    reaction = FindInterface<IRepelReaction>(*gameObject());
    destructable = FindInterface<IDestructible>(*gameObject());
}

void Repellable::Start()
{
    // The layer is shared by all repellables, and until it is known OnTriggerEnter ignores every
    // contact.
    if (repelLayer < 0)
        repelLayer = engine::LayerMask::NameToLayer(LAYER_REPEL);
    if (!rb)
        rb = GetComponent<engine::Rigidbody>();
}

float Repellable::upModifier() const
{
    return reaction ? reaction->repelUpModifier() : 1.0f;
}

void Repellable::AddForce(const glm::vec3& force)
{
    if (rb)
        rb->AddForce(force);
}

void Repellable::OnTriggerEnter(engine::Collider& other)
{
    if (activePush || repelLayer < 0 || other.gameObject()->layer() != repelLayer)
        return;
    PowerupPush* push = other.gameObject()->GetComponent<PowerupPush>();
    if (!push)
        return;
    if (reaction)
        reaction->Repelled();
    activePush = push;
    push->AddItem(this);
    // The task gets a copy of the position, so the distance is measured from where the push caught
    // the object.
    StartTask(DestructionCheck(transform()->position()));
    if (rb) {
        // Read before the body is freed, so that OnDisable knows whether to make it kinematic
        // again.
        restoreKinematic_ = rb->isKinematic();
        rb->SetKinematic(false);
        rb->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
    }
    // This is the same event onUnground hands out, so a PropImpactEffect subscribed to it reacts
    // here.
    onRepel();
    SessionTally::Add("pushed");
}

engine::Task Repellable::DestructionCheck(glm::vec3 startPosition)
{
    explodeOnCollision = false;
    float timer = 0.0f;
    for (;;) {
        timer += engine::Time::DeltaTime();
        // The comparison is strict: at 0.25 seconds a frame the timer stands at 1.0 on the fourth
        // pass and arms the object on the fifth.
        if (timer > TIME_TIL_DESTRUCTABLE)
            explodeOnCollision = true;
        if (glm::distance(transform()->position(), startPosition) >= DESPAWN_DISTANCE) {
            // `destroyed_` is shared with OnCollisionEnter, so Destruct runs once however the
            // flight ends. An object with no destructable is switched off instead.
            if (destructable && !destroyed_) {
                destroyed_ = true;
                destructable->Destruct(rb ? rb->velocity() : glm::vec3(0.0f));
            } else if (!destructable) {
                gameObject()->SetActive(false);
            }
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

void Repellable::OnCollisionEnter(const engine::Collision& collision)
{
    if (explodeOnCollision && destructable && !destroyed_) {
        destroyed_ = true;
        destructable->Destruct(-collision.relativeVelocity);
    }
}

void Repellable::OnDisable()
{
    // The item list holds raw pointers, so this object has to leave it before the handle is
    // cleared.
    if (PowerupPush* push = activePush.Get())
        push->RemoveItem(this);
    activePush = nullptr;
    explodeOnCollision = false;
    destroyed_ = false;
    // A prop thrown by a push comes back from the pool still, not flying.
    if (restoreKinematic_ && rb) {
        rb->SetVelocity(glm::vec3(0.0f));
        rb->SetAngularVelocity(glm::vec3(0.0f));
        rb->SetKinematic(true);
    }
    restoreKinematic_ = false;
}

} // namespace korvan
