/*
 * Counts the unground events of the components found at Awake, switched-off ones included, and
 * plays the effect at this object's own position and rotation. The subscription tokens are kept
 * until OnDestroy.
 */
#include "world/PropImpactEffect.h"

#include "core/SessionTally.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "world/FXManager.h"
#include "ui/IUngroundable.h"

namespace korvan {

void PropImpactEffect::Awake()
{
    engine::Ref<PropImpactEffect> self(this);
    for (engine::Component* c : GetComponentsInChildren<engine::Component>(true))
        if (auto* u = dynamic_cast<IUngroundable*>(c)) {
            engine::Event<>& e = u->onUnground();
            subscriptions_.emplace_back(&e, e.Subscribe([self] {
                // The listener holds a handle, so an event fired after this component is gone does
                // nothing.
                if (PropImpactEffect* p = self.Get())
                    p->Impact();
            }));
        }
}

void PropImpactEffect::OnDestroy()
{
    // Components below are destroyed with this one; a listener that outlives
    // them is emptied by its handle.
    subscriptions_.clear();
}

void PropImpactEffect::Impact()
{
    // The impact counts even when no effect is named or no effect manager exists.
    ++impacts;
    SessionTally::Add("prop-impacts");
    if (particleFx.empty() || !FXManager::instance)
        return;
    FXManager::instance->CreateFX(particleFx, transform()->position(), transform()->rotation());
}

} // namespace korvan
