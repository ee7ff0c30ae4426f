#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"
#include "engine/ui/AxisEventData.h"
#include "engine/ui/BaseEventData.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RaycastResult.h"

namespace engine {

class EventSystem;
class InputBackend;

// An input module turns platform input into UI events for the event system
// on its object. The event system calls UpdateModule on every module each
// frame, switches to a module that IsModuleSupported and
// ShouldActivateModule (ActivateModule, DeactivateModule on the old one),
// and calls Process on the current module.
class BaseInputModule : public Component {
public:
    virtual void Process() = 0;
    virtual bool IsModuleSupported() const { return true; }
    virtual bool ShouldActivateModule() const { return isActiveAndEnabled(); }
    virtual void ActivateModule() {}
    virtual void DeactivateModule() {}
    virtual void UpdateModule() {}
    virtual bool IsPointerOverGameObject(int pointerId) const { (void)pointerId; return false; }

    EventSystem* eventSystem() const;
    // The input read: the engine's backend unless overridden (tests, replays).
    InputBackend& input() const;
    void SetInputOverride(InputBackend* input) { inputOverride_ = input; }

    // A move event for a raw vector: its direction is None below the dead
    // zone, otherwise the larger component decides (the vertical one on a tie).
    AxisEventData& GetAxisEventData(float x, float y, float moveDeadZone);
    BaseEventData& GetBaseEventData();
    static MoveDirection DetermineMoveDirection(float x, float y, float deadZone = 0.6f);
    // The nearest object that is a parent of (or is) both, or nullptr.
    static GameObject* FindCommonRoot(GameObject* a, GameObject* b);
    // The first valid result (the top-most object).
    static RaycastResult FindFirstRaycast(const std::vector<RaycastResult>& results);

    void OnEnable() override;
    void OnDisable() override;

protected:
    BaseInputModule() = default;

    // Sends exit events to what the pointer has left and enter events to
    // what it has newly entered, up to their common root.
    void HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnter);

    std::vector<RaycastResult> raycastResultCache_;

private:
    InputBackend* inputOverride_ = nullptr;
    AxisEventData axisEventData_{nullptr};
    BaseEventData baseEventData_{nullptr};
};

} // namespace engine
