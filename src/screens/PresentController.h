#pragma once

#include <functional>

#include "engine/scene/Component.h"

namespace korvan {

// The present box of the present screen: its children "Lid" and
// "Sparkles" show while it waits, "Burst" once it is open and "Key" when it
// held keys. Opening plays for OPEN_TIME seconds and then reports its end.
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

    void Update() override;

private:
    void Show(const char* child, bool on);
    float openTimer_ = 0.0f;
};

} // namespace korvan
