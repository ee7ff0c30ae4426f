#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/scene/Touch.h"
#include "engine/ui/BaseInputModule.h"

namespace engine {

// The base of input modules driven by pointers: one record per finger (by
// finger id) or mouse button (ids -1 left, -2 right, -3 middle), ray casts
// for them, and the shared handling of presses, releases, movement (enter
// and exit) and dragging.
class PointerInputModule : public BaseInputModule {
public:
    static constexpr int kMouseLeftId = -1;
    static constexpr int kMouseRightId = -2;
    static constexpr int kMouseMiddleId = -3;
    // Two presses on one object within this real time count as a double click.
    static constexpr float kClickWindow = 0.3f;

    struct ButtonState {
        PointerEventData::InputButton button = PointerEventData::InputButton::Left;
        PointerEventData* data = nullptr;
        PointerEventData::FramePressState state = PointerEventData::FramePressState::NotChanged;
        bool PressedThisFrame() const;
        bool ReleasedThisFrame() const;
    };
    struct MouseState {
        ButtonState left, right, middle;
        ButtonState& Get(PointerEventData::InputButton button);
        bool AnyPressesThisFrame() const;
        bool AnyReleasesThisFrame() const;
    };

    bool IsPointerOverGameObject(int pointerId) const override;
    // One line per pointer record, for diagnostics.
    std::string ToString() const;

    static bool ShouldStartDrag(const glm::vec2& pressPosition, const glm::vec2& position, float threshold,
                                bool useDragThreshold);

protected:
    PointerInputModule() = default;

    // The record of a pointer, made when asked to; true when it was made now.
    bool GetPointerData(int id, PointerEventData*& data, bool create);
    void RemovePointerData(PointerEventData* data);
    PointerEventData* GetLastPointerEventData(int id) const;
    size_t pointerCount() const { return pointerData_.size(); }

    // The record of a touch brought up to date (position, delta, ray cast);
    // pressed when the record is new or the touch began, released when it
    // ended or was cancelled.
    PointerEventData* GetTouchPointerEventData(const Touch& touch, bool& pressed, bool& released);
    // The three mouse button records brought up to date.
    MouseState& GetMousePointerEventData(int mouseId = 0);

    // A press on the object under the pointer (see the module notes).
    void ProcessPress(PointerEventData& data, bool touch);
    // A release over the object under the pointer.
    void ProcessRelease(PointerEventData& data, bool touch);
    // Press and release of one mouse button, then its dragging.
    void ProcessMouseButton(ButtonState& button);
    // Enter and exit for the object under the pointer.
    void ProcessMove(PointerEventData& data);
    // Drag start past the threshold, and drag events while dragging.
    void ProcessDrag(PointerEventData& data);

    // Every record exits what it entered, every record is dropped and
    // nothing is selected.
    void ClearSelection();
    // Selects nothing when the press went to an object that is not (below) the selected one.
    void DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData& data);
    // An update-selected event to the selected object; whether it was used.
    bool SendUpdateEventToSelectedObject();

    void DeactivateModule() override;

private:
    void Cast(PointerEventData& data);

    std::map<int, std::unique_ptr<PointerEventData>> pointerData_;
    // What a dropped record knew of its clicks, so that a finger tapping
    // twice counts a double tap although its record goes between the taps.
    struct ClickMemory {
        Ref<GameObject> lastPress;
        float clickTime = 0.0f;
        int clickCount = 0;
    };
    std::map<int, ClickMemory> clickMemory_;
    MouseState mouseState_;
};

} // namespace engine
