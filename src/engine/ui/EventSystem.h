#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"
#include "engine/ui/BaseEventData.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RaycastResult.h"

namespace engine {

class BaseInputModule;

// Routes input to the UI: keeps the selected object, and each frame lets
// one of the input modules on its object (the current one, or the first
// that is supported and asks to be activated) turn input into events. The
// latest enabled event system is the current one.
class EventSystem : public Component {
public:
    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        f.Field("firstSelected", &EventSystem::firstSelected_)
            .Field("sendNavigationEvents", &EventSystem::sendNavigationEvents_)
            .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold_)
            .Field("scaleDragThresholdWithDpi", &EventSystem::scaleWithDpi_)
            .Field("referenceDpi", &EventSystem::referenceDpi_);
    }

    static EventSystem* current();

    GameObject* currentSelectedGameObject() const { return selected_.Get(); }
    GameObject* firstSelectedGameObject() const { return firstSelected_.Get(); }
    void SetFirstSelectedGameObject(GameObject* object) { firstSelected_ = object; }
    // Deselects the old object and selects the new one (deselect and select
    // events); ignored while a selection change is under way.
    void SetSelectedGameObject(GameObject* object, BaseEventData* eventData = nullptr);
    bool alreadySelecting() const { return selecting_; }

    bool sendNavigationEvents() const { return sendNavigationEvents_; }
    void SetSendNavigationEvents(bool v) { sendNavigationEvents_ = v; }

    // Pixels a pointer must move before a press becomes a drag. With
    // scaleDragThresholdWithDpi the threshold grows with the screen's
    // density: max(t, trunc(dpi / referenceDpi × t)), so a finger moves the
    // same distance on dense screens.
    int pixelDragThreshold() const { return pixelDragThreshold_; }
    void SetPixelDragThreshold(int pixels) { pixelDragThreshold_ = pixels < 0 ? 0 : pixels; }
    bool scaleDragThresholdWithDpi() const { return scaleWithDpi_; }
    void SetScaleDragThresholdWithDpi(bool v, float referenceDpi = 160.0f);
    int effectiveDragThreshold() const;

    // Whether the application has focus: the input backend's window focus,
    // unless set off here.
    bool isFocused() const;
    void SetFocused(bool focused) { focused_ = focused; }

    BaseInputModule* currentInputModule() const { return currentModule_; }
    // Told by a module that stops: it is no longer the current one.
    void ModuleDisabled(BaseInputModule* module);

    // Every object under the pointer, top-most first.
    void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) const;
    // Whether the pointer (a finger id or -1 for the left mouse button) is over a UI object.
    bool IsPointerOverGameObject(int pointerId = -1) const;

    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    ~EventSystem() override;

    BaseEventData& dummyEventData();

private:
    Ref<GameObject> selected_;
    Ref<GameObject> firstSelected_;
    bool selecting_ = false;
    bool sendNavigationEvents_ = true;
    int pixelDragThreshold_ = 10;
    bool scaleWithDpi_ = false;
    float referenceDpi_ = 160.0f;
    bool focused_ = true;
    BaseInputModule* currentModule_ = nullptr;
    BaseEventData dummy_{this};
};

} // namespace engine
