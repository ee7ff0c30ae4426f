#pragma once

#include <glm/vec2.hpp>

#include "engine/base/Hook.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Task.h"
#include "engine/ui/EventInterfaces.h"
#include "engine/ui/Graphic.h"

namespace korvan {

class TweenSet;

// An on-screen touch area of the run's controls: while a finger (or the
// left mouse button) is pressed over it, it holds one of the rider's soft
// input keys and shows its background; a quick upward swipe that starts on
// it also presses Jump for one frame.
class UISoftButton : public engine::Graphic, public engine::IPointerEnterHandler, public engine::IPointerExitHandler {
public:
    // The rider's soft keys (the rider's input manager numbers them alike).
    enum class InputKey { Left = 0, Jump = 1, Right = 2 };

    static constexpr float SWIPE_DOT = 0.75f;
    static constexpr float SWIPE_SECONDS = 0.2f;
    static constexpr float SWIPE_SCREEN_FRACTION = 0.1f;

    // The rider's input manager holds and releases its keys through this;
    // while it is not installed (no input manager) nothing is held.
    static engine::Hook<void(InputKey key, bool down)> setDown;

    static void RegisterFields(engine::ComponentFields<UISoftButton>& f);

    InputKey input = InputKey::Jump;
    engine::Ref<TweenSet> background;

    bool isDown() const { return isDown_; }
    bool isOver() const { return isOver_; }

    void SetDown(bool down);
    // Whether a press from start to end over that time is a jump swipe.
    static bool IsJumpSwipe(glm::vec2 start, glm::vec2 end, float seconds, float screenHeight);

    void OnPointerEnter(engine::PointerEventData& eventData) override;
    void OnPointerExit(engine::PointerEventData& eventData) override;
    void Update() override;
    void OnDisable() override;

protected:
    // A touch area: it draws nothing of its own.
    void OnPopulateMesh(engine::VertexHelper& vh) override { vh.Clear(); }

private:
    engine::Task JumpDrag();

    bool isDown_ = false;
    bool isOver_ = false;
    glm::vec2 startDownPos_{0.0f};
    glm::vec2 lastDownPos_{0.0f};
    float downTime_ = 0.0f;
};

} // namespace korvan
