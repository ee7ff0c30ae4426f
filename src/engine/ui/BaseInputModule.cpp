/*
 * Gives input modules their shared tools: reused event objects, the direction of a move, the first
 * valid hit, and a pointer's enter and exit events. HandlePointerExitAndEnter takes the pointer's
 * record and the object now under it; FindCommonRoot finds where the old and new parent chains
 * meet, and events go out below that point. The record holds the state between calls: pointerEnter
 * is the innermost object, hovered the objects that were sent an enter event.
 */
#include "engine/ui/BaseInputModule.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/InputBackend.h"
#include "engine/scene/Transform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"

namespace engine {

EventSystem* BaseInputModule::eventSystem() const { return GetComponent<EventSystem>(); }

InputBackend& BaseInputModule::input() const { return inputOverride_ ? *inputOverride_ : Engine::input(); }

void BaseInputModule::OnEnable() {}
void BaseInputModule::OnDisable()
{
    if (EventSystem* es = eventSystem())
        es->ModuleDisabled(this);
}

AxisEventData& BaseInputModule::GetAxisEventData(float x, float y, float moveDeadZone)
{
    // Assigning a fresh event also clears the used flag; callers share this one object, so the
    // next call overwrites it.
    axisEventData_ = AxisEventData(eventSystem());
    axisEventData_.moveVector = {x, y};
    axisEventData_.moveDir = DetermineMoveDirection(x, y, moveDeadZone);
    return axisEventData_;
}

BaseEventData& BaseInputModule::GetBaseEventData()
{
    baseEventData_ = BaseEventData(eventSystem());
    return baseEventData_;
}

MoveDirection BaseInputModule::DetermineMoveDirection(float x, float y, float deadZone)
{
    // Squares are compared, so no root is needed: (0.3, 0.4) gives 0.25, under the 0.36 of a 0.6
    // zone, hence None.
    if (x * x + y * y < deadZone * deadZone)
        return MoveDirection::None;
    if (std::abs(x) > std::abs(y))
        return x > 0.0f ? MoveDirection::Right : MoveDirection::Left;
    return y > 0.0f ? MoveDirection::Up : MoveDirection::Down;
}

GameObject* BaseInputModule::FindCommonRoot(GameObject* a, GameObject* b)
{
    if (!a || !b)
        return nullptr;
    // The chain of a is climbed from the inside out, so the first match is the nearest shared
    // object; separate trees give nullptr.
    for (Transform* ta = a->transform(); ta; ta = ta->parent())
        for (Transform* tb = b->transform(); tb; tb = tb->parent())
            if (ta == tb)
                return ta->gameObject();
    return nullptr;
}

RaycastResult BaseInputModule::FindFirstRaycast(const std::vector<RaycastResult>& results)
{
    for (const RaycastResult& r : results)
        if (r.isValid())
            return r;
    return {};
}

void BaseInputModule::HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnter)
{
    // Nothing entered now (or the record is being cleared): exit everything.
    if (!newEnter || !data.pointerEnter.Get()) {
        // Handlers receive the record and may change hovered, so the loop runs over a copy.
        const auto hovered = data.hovered;
        for (const auto& h : hovered)
            ExecuteEvents::Execute<IPointerExitHandler>(h.Get(), data);
        data.hovered.clear();
        if (!newEnter) {
            data.pointerEnter = nullptr;
            return;
        }
    }
    if (data.pointerEnter.Get() == newEnter && newEnter)
        return;
    GameObject* root = FindCommonRoot(data.pointerEnter.Get(), newEnter);
    // Exit from the old object up to (not including) the common root.
    if (GameObject* old = data.pointerEnter.Get()) {
        for (Transform* t = old->transform(); t; t = t->parent()) {
            if (root && t == root->transform())
                break;
            ExecuteEvents::Execute<IPointerExitHandler>(t->gameObject(), data);
            std::erase_if(data.hovered, [&](const Ref<GameObject>& h) { return h.Get() == t->gameObject(); });
        }
    }
    data.pointerEnter = newEnter;
    // The chain is gathered before any enter handler runs, so a handler that reparents an object
    // cannot change which objects are entered.
    std::vector<GameObject*> entering;
    for (Transform* t = newEnter->transform(); t; t = t->parent()) {
        if (root && t == root->transform())
            break;
        entering.push_back(t->gameObject());
    }
    for (GameObject* go : entering) {
        ExecuteEvents::Execute<IPointerEnterHandler>(go, data);
        data.hovered.emplace_back(go);
    }
}

} // namespace engine
