#pragma once

#include <functional>

#include "engine/scene/Component.h"

namespace engine {
class CanvasGroup;
}

namespace korvan {

// The base of every screen. A screen is shown exactly while its object is
// active: showing is activating the object (which runs the show transition
// and then Enabled, where the screen refreshes its content), hiding is Hide
// (the hide transition, then the object is deactivated).
class UIScreen : public engine::Component {
public:
    // The canvas group on the screen's own object, looked up at each use.
    engine::CanvasGroup* canvasGroup() const;

    // Sets the object active or inactive at once.
    void TransitionImmediate(bool isShown);
    // The base form switches at once and then runs the callback.
    virtual void Transition(bool isShown, std::function<void()> callback);
    // The concrete screen's refresh, run every time it is shown.
    virtual void Enabled() = 0;
    // Blocks or allows input through the canvas group (needs one).
    virtual void EnableInteraction(bool on);

    // Plays the hide transition; at its end the object is deactivated and
    // then the callback runs.
    void Hide(std::function<void()> callback = nullptr);

    // Counts a screen opened by a screen manager for the session's tally
    // ("screens.<object name>"); every manager's open path calls it.
    static void CountOpened(const UIScreen& screen);

    // Subclasses that need the hook call this first.
    void OnEnable() override;
};

} // namespace korvan
