/*
 * Runs onClick for a left click or a submit, both through Press, which does nothing while the
 * button is inactive or not interactable.
 */
#include "engine/ui/Button.h"

namespace engine {

namespace {
const bool registeredByName = (ComponentRegistry::Register<Button>("Button"), true);
}

void Button::Press()
{
    if (!isActiveAndEnabled() || !IsInteractable())
        return;
    onClick_.Invoke();
}

void Button::OnPointerClick(PointerEventData& eventData)
{
    if (eventData.button != PointerEventData::InputButton::Left)
        return;
    Press();
}

void Button::OnSubmit(BaseEventData& eventData)
{
    Press();
    // The event counts as used even when Press refused it.
    eventData.Use();
    // Show the press briefly.
    if (isActiveAndEnabled() && IsInteractable()) {
        DoStateTransition(SelectionState::Pressed, true);
        EvaluateAndTransition(false);
    }
}

} // namespace engine
