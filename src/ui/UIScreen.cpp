/*
 * Ties a screen's visibility to its object's active state. Activation triggers OnEnable, which
 * starts the show transition and refreshes the content at once, without waiting for the transition
 * to end. Hiding relies on the transition running its callback.
 */
#include "ui/UIScreen.h"

#include <string>

#include "core/SessionTally.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace korvan {

engine::CanvasGroup* UIScreen::canvasGroup() const
{
    return GetComponent<engine::CanvasGroup>();
}

void UIScreen::TransitionImmediate(bool isShown)
{
    gameObject()->SetActive(isShown);
}

void UIScreen::Transition(bool isShown, std::function<void()> callback)
{
    gameObject()->SetActive(isShown);
    if (callback)
        callback();
}

void UIScreen::EnableInteraction(bool on)
{
    if (engine::CanvasGroup* group = canvasGroup())
        group->SetInteractable(on);
}

void UIScreen::Hide(std::function<void()> callback)
{
    engine::Ref<UIScreen> self(this);
    Transition(false, [self, callback = std::move(callback)] {
        // The base transition has already deactivated the object; this serves overrides that only
        // animate, and self is tested because they may call back later.
        if (self)
            self->gameObject()->SetActive(false);
        if (callback)
            callback();
    });
}

void UIScreen::CountOpened(const UIScreen& screen)
{
    std::string name = screen.gameObject()->name();
    // "Shop(Clone)" is counted as "Shop", so instantiated and placed screens share one tally.
    if (const size_t clone = name.find("(Clone)"); clone != std::string::npos)
        name.erase(clone);
    SessionTally::Add("screens." + name);
}

void UIScreen::OnEnable()
{
    Transition(true, nullptr);
    Enabled();
}

} // namespace korvan
