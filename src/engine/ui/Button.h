#pragma once

#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

// A selectable that runs onClick when clicked (pointer) or submitted
// (gamepad, keys) while interactable.
class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        Selectable::RegisterFields(f);
    }

    UIEvent<>& onClick() { return onClick_; }

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;

private:
    void Press();

    UIEvent<> onClick_;
};

} // namespace engine
