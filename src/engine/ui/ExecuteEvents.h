#pragma once

#include <utility>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "engine/ui/EventInterfaces.h"

namespace engine {

// Sends UI events to the handler components of an object. The handlers are
// taken as they are when the event starts: a handler that adds, removes,
// enables or disables handlers while it runs changes nothing in that
// dispatch (handlers added are first called by the next one; handlers
// removed are still called in this one, unless already freed).
class ExecuteEvents {
public:
    // Calls every enabled H of the object; true when there was one.
    template <class H>
    static bool Execute(GameObject* target, BaseEventData& eventData)
    {
        if (!target)
            return false;
        std::vector<std::pair<Ref<Component>, H*>> handlers;
        Collect<H>(*target, handlers);
        for (auto& [ref, handler] : handlers) {
            if (ref.Get())
                H::Dispatch(*handler, eventData);
        }
        return !handlers.empty();
    }

    // Sends to the first object from `root` upwards that has an H; that object, or nullptr.
    template <class H>
    static GameObject* ExecuteHierarchy(GameObject* root, BaseEventData& eventData)
    {
        GameObject* handler = GetEventHandler<H>(root);
        if (handler)
            Execute<H>(handler, eventData);
        return handler;
    }

    // Whether the object itself has an enabled H.
    template <class H>
    static bool CanHandleEvent(const GameObject* object)
    {
        if (!object)
            return false;
        for (size_t i = 0; i < object->componentCount(); ++i) {
            Component* c = object->GetComponentAt(i);
            if (dynamic_cast<H*>(c) && c->isActiveAndEnabled())
                return true;
        }
        return false;
    }

    // The first object from `root` upwards with an enabled H, or nullptr.
    template <class H>
    static GameObject* GetEventHandler(GameObject* root)
    {
        for (Transform* t = root ? root->transform() : nullptr; t; t = t->parent()) {
            if (CanHandleEvent<H>(t->gameObject()))
                return t->gameObject();
        }
        return nullptr;
    }

private:
    template <class H>
    static void Collect(const GameObject& object, std::vector<std::pair<Ref<Component>, H*>>& out)
    {
        for (size_t i = 0; i < object.componentCount(); ++i) {
            Component* c = object.GetComponentAt(i);
            if (auto* h = dynamic_cast<H*>(c); h && c->isActiveAndEnabled())
                out.emplace_back(Ref<Component>(c), h);
        }
    }
};

} // namespace engine
