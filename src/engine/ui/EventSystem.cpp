/*
 * Keeps the list of enabled event systems, the selected object and the input module in charge.
 * Each frame the current system brings the canvases up to date, updates its active modules, picks
 * one and lets it process input. Event data reaches back into its system for the selection and the
 * module. Modules are held by plain pointer, so one that stops has to report through
 * ModuleDisabled.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/InputBackend.h"
#include "engine/scene/Screen.h"
#include "engine/ui/BaseInputModule.h"
#include "engine/ui/BaseRaycaster.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ExecuteEvents.h"

namespace engine {

namespace {
const bool registeredByName = (ComponentRegistry::Register<EventSystem>("EventSystem"), true);

// Enabled systems in the order they were enabled, the last being current. A function-local static
// is built on first use, whatever the order of static initialisation.
std::vector<EventSystem*>& Systems()
{
    static std::vector<EventSystem*> list;
    return list;
}
} // namespace

BaseInputModule* BaseEventData::currentInputModule() const
{
    return eventSystem_ ? eventSystem_->currentInputModule() : nullptr;
}

GameObject* BaseEventData::selectedObject() const
{
    return eventSystem_ ? eventSystem_->currentSelectedGameObject() : nullptr;
}

void BaseEventData::SetSelectedObject(GameObject* object)
{
    if (eventSystem_)
        eventSystem_->SetSelectedGameObject(object, this);
}

EventSystem* EventSystem::current() { return Systems().empty() ? nullptr : Systems().back(); }

void EventSystem::OnEnable()
{
    // Erasing first keeps the list free of duplicates and moves a system enabled again to the
    // back, where current() looks.
    std::erase(Systems(), this);
    Systems().push_back(this);
}

void EventSystem::OnDisable()
{
    if (currentModule_) {
        currentModule_->DeactivateModule();
        currentModule_ = nullptr;
    }
    std::erase(Systems(), this);
}

EventSystem::~EventSystem() { std::erase(Systems(), this); }

bool EventSystem::isFocused() const { return focused_ && Engine::input().hasFocus(); }

void EventSystem::ModuleDisabled(BaseInputModule* module)
{
    if (currentModule_ == module)
        currentModule_ = nullptr;
}

BaseEventData& EventSystem::dummyEventData()
{
    dummy_.Reset();
    return dummy_;
}

void EventSystem::SetScaleDragThresholdWithDpi(bool v, float referenceDpi)
{
    scaleWithDpi_ = v;
    // NaN, infinity, zero and negative values fall back to 160, as the value is used as a divisor.
    referenceDpi_ = referenceDpi > 0.0f && std::isfinite(referenceDpi) ? referenceDpi : 160.0f;
}

int EventSystem::effectiveDragThreshold() const
{
    if (!scaleWithDpi_ || !(referenceDpi_ > 0.0f))
        return pixelDragThreshold_;
    // With a reference of 160 and a threshold of 10, 320 dpi gives 20, while 96 dpi gives 6 and
    // the maximum keeps 10. The cap of 1e6 keeps the cast within the range of int.
    const double scaled = std::trunc(static_cast<double>(Screen::dpi()) / referenceDpi_ * pixelDragThreshold_);
    return std::max(pixelDragThreshold_, static_cast<int>(std::min(scaled, 1e6)));
}

void EventSystem::SetSelectedGameObject(GameObject* object, BaseEventData* eventData)
{
    // A select or deselect handler that changes the selection comes back here; the flag stops it
    // from nesting a second change inside the first.
    if (selecting_)
        return;
    if (object == selected_.Get())
        return;
    selecting_ = true;
    // Clears the flag however the function is left, even when a handler throws.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{selecting_};
    BaseEventData& data = eventData ? *eventData : dummyEventData();
    ExecuteEvents::Execute<IDeselectHandler>(selected_.Get(), data);
    // Set between the two events, so deselect handlers still find the old object as the selection
    // and select handlers find the new one.
    selected_ = object;
    ExecuteEvents::Execute<ISelectHandler>(object, data);
}

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) const
{
    results.clear();
    const auto raycasters = BaseRaycaster::All(); // a copy: casts may change the list
    for (BaseRaycaster* r : raycasters) {
        if (r->isActiveAndEnabled())
            r->Raycast(eventData, results);
    }
    // Higher canvas rank comes first, then greater depth. The sort is stable, so hits equal in
    // both stay in the order the raycasters added them.
    std::stable_sort(results.begin(), results.end(), [](const RaycastResult& a, const RaycastResult& b) {
        if (a.canvasRank != b.canvasRank)
            return a.canvasRank > b.canvasRank;
        return a.depth > b.depth;
    });
    for (size_t i = 0; i < results.size(); ++i)
        results[i].index = static_cast<int>(i);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const
{
    return currentModule_ && currentModule_->IsPointerOverGameObject(pointerId);
}

void EventSystem::Update()
{
    if (current() != this)
        return;
    // Ray casts see this frame's rectangles.
    Canvas::ForceUpdateCanvases();
    std::vector<BaseInputModule*> modules;
    for (BaseInputModule* m : GetComponents<BaseInputModule>())
        if (m->isActiveAndEnabled())
            modules.push_back(m);
    for (BaseInputModule* m : modules)
        m->UpdateModule();
    // Compares pointers only, so a module that has left the active list is dropped without being
    // called.
    if (currentModule_ && std::find(modules.begin(), modules.end(), currentModule_) == modules.end())
        currentModule_ = nullptr;
    BaseInputModule* next = nullptr;
    for (BaseInputModule* m : modules) {
        if (m->IsModuleSupported() && m->ShouldActivateModule()) {
            next = m;
            break;
        }
    }
    // Falls back to the first supported module only when none is in charge; otherwise the current
    // one stays when no module asks to be activated.
    if (!next && !currentModule_) {
        for (BaseInputModule* m : modules) {
            if (m->IsModuleSupported()) {
                next = m;
                break;
            }
        }
    }
    // The old module is deactivated before the new one is activated, so two are not active at
    // once.
    if (next && next != currentModule_) {
        if (currentModule_)
            currentModule_->DeactivateModule();
        currentModule_ = next;
        currentModule_->ActivateModule();
    }
    if (currentModule_)
        currentModule_->Process();
}

} // namespace engine
