#pragma once

#include "engine/scene/GameObject.h"

namespace engine {

class EventSystem;
class BaseInputModule;

// What every UI event carries: the event system and whether a handler has
// used the event.
class BaseEventData {
public:
    explicit BaseEventData(EventSystem* eventSystem) : eventSystem_(eventSystem) {}
    virtual ~BaseEventData() = default;

    EventSystem* eventSystem() const { return eventSystem_; }
    BaseInputModule* currentInputModule() const;
    // The event system's selected object.
    GameObject* selectedObject() const;
    void SetSelectedObject(GameObject* object);

    bool used() const { return used_; }
    void Use() { used_ = true; }
    void Reset() { used_ = false; }

private:
    EventSystem* eventSystem_;
    bool used_ = false;
};

} // namespace engine
