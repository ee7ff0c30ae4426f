/*
 * Delivers trigger and collision events to the components of one object. Each public method wraps
 * its hook in a lambda and hands it to Send, which does the filtering, the calling and the error
 * logging for all six.
 */
#include "engine/physics/Contacts.h"

#include <exception>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/base/Log.h"
#include "engine/scene/internal/Runtime.h"

namespace engine {

namespace {
// Calls the hook on each eligible component in list order; `hook` is only the name used in the
// log.
template <class Fn>
void Send(GameObject& target, const char* hook, Fn&& call)
{
    if (!target.activeInHierarchy())
        return;
    auto& comps = GameObjectAccess::components(target);
    // The loop indexes and rereads the size because a hook may add components, which could
    // invalidate iterators.
    for (size_t i = 0; i < comps.size(); ++i) {
        Component& c = *comps[i];
        if (!ComponentAccess::receivesHooks(c) || !ComponentAccess::awake(c) || ComponentAccess::destroyed(c))
            continue;
        // A hook that throws a standard exception is logged, and the remaining components still
        // get the event.
        try {
            call(c);
        } catch (const std::exception& e) {
            Log::Error(std::string(hook) + " of " + c.type().name() + " on \"" + c.name() + "\" failed: " + e.what());
        }
        // The hook may have deactivated the object, which ends delivery to the rest.
        if (!target.activeInHierarchy())
            return;
    }
}
} // namespace

void Contacts::SendTriggerEnter(GameObject& t, Collider& o)
{
    Send(t, "OnTriggerEnter", [&](Component& c) { c.OnTriggerEnter(o); });
}
void Contacts::SendTriggerStay(GameObject& t, Collider& o)
{
    Send(t, "OnTriggerStay", [&](Component& c) { c.OnTriggerStay(o); });
}
void Contacts::SendTriggerExit(GameObject& t, Collider& o)
{
    Send(t, "OnTriggerExit", [&](Component& c) { c.OnTriggerExit(o); });
}
void Contacts::SendCollisionEnter(GameObject& t, const Collision& col)
{
    Send(t, "OnCollisionEnter", [&](Component& c) { c.OnCollisionEnter(col); });
}
void Contacts::SendCollisionStay(GameObject& t, const Collision& col)
{
    Send(t, "OnCollisionStay", [&](Component& c) { c.OnCollisionStay(col); });
}
void Contacts::SendCollisionExit(GameObject& t, const Collision& col)
{
    Send(t, "OnCollisionExit", [&](Component& c) { c.OnCollisionExit(col); });
}

} // namespace engine
