/*
 * Switches a projector off when an event source on this object or one of its ancestors fires.
 * Awake makes the subscriptions, RemoveShadow reacts to them and OnDestroy takes them back. The
 * subscriptions last through disabling and enabling, so a reused object needs no new set-up:
 * OnDisable clears isUnshadowed and OnEnable turns the projector on again.
 */
#include "ui/ProjectorShadow.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/render/Projector.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "ui/IUngroundable.h"

namespace korvan {

namespace {
// The world's templates place it by name.
const bool registered = (engine::ComponentRegistry::Register<ProjectorShadow>("ProjectorShadow"), true);
} // namespace

void ProjectorShadow::Awake()
{
    projector = gameObject()->GetComponent<engine::Projector>();
    // The walk starts at this object's own transform and goes up to the root, subscribing to each
    // source it meets.
    for (engine::Transform* t = transform(); t; t = t->parent()) {
        for (IUngroundable* ungroundable : t->gameObject()->GetComponents<IUngroundable>()) {
            Subscription s;
            s.owner = dynamic_cast<engine::Component*>(ungroundable);
            s.source = ungroundable;
            s.token = ungroundable->onUnground().Subscribe([this] { RemoveShadow(); });
            subscriptions_.push_back(std::move(s));
        }
    }
}

void ProjectorShadow::OnDestroy()
{
    // A source still there forgets this shadow.
    for (auto& s : subscriptions_) {
        // `source` is a raw pointer, so `owner` is tested first to learn whether the object behind
        // it still exists. The handlers capture `this` and must not outlive the shadow.
        if (s.owner)
            s.source->onUnground().Unsubscribe(s.token);
    }
    subscriptions_.clear();
}

void ProjectorShadow::OnEnable()
{
    if (projector)
        projector->SetEnabled(true);
}

void ProjectorShadow::RemoveShadow()
{
    if (isUnshadowed)
        return;
    isUnshadowed = true;
    if (projector)
        projector->SetEnabled(false);
}

} // namespace korvan
