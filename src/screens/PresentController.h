#pragma once

#include <functional>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"

namespace engine {
class Animator;
}

namespace korvan {

class AE_CallEvent;

// The present box of the present screen: its children "Lid", "Sparkles"
// and the tap "Hint" show while it waits, "Burst" once it is open and "Key"
// when it held keys. Opening plays the box's animation (its trigger
// "Open"), whose end event (an AE_CallEvent on the box) gives the box its
// open look; the clip's own message (an AE_SendMessage on the box) tells
// the screen. A box whose clip sends no message reports the end through
// onOpenEnded, and a box without an animation does so after OPEN_TIME
// seconds.
class PresentController : public engine::Component {
public:
    enum class State { Closed = 0, Idle = 1, Opening = 2, Opened = 3 };
    static constexpr float OPEN_TIME = 0.8f;

    State state = State::Closed;
    // Set at the first opening and never cleared.
    bool opened = false;
    std::function<void()> onOpenEnded;

    void SetState(State s);
    void EnableKey(bool on);

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    void Show(const char* child, bool on);
    void OpenEnded();
    float openTimer_ = 0.0f;
    engine::Animator* animator_ = nullptr;
    AE_CallEvent* openEnd_ = nullptr;
    bool clipReportsEnd_ = false;
    engine::EventToken openEndToken_ = 0;
};

} // namespace korvan
