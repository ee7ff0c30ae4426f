#pragma once

#include <cstdint>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// An on-screen button that slows or speeds up time while held: pressing and
// releasing raise the static events the time-scale owner listens to.
class TimeControlButton : public engine::Component {
public:
    enum class Direction : int32_t { Slow = 0, Fast = 1 };

    static engine::Event<> onSlowButtonDown;
    static engine::Event<> onSlowButtonUp;
    static engine::Event<> onFastButtonDown;
    static engine::Event<> onFastButtonUp;

    Direction direction = Direction::Slow;
    bool buttonDown = false;

    // The pointer went down on the button / came up.
    void OnPointerDown();
    void OnPointerUp();

    static void RegisterFields(engine::ComponentFields<TimeControlButton>& f)
    {
        f.Field("direction", &TimeControlButton::direction);
    }
    void OnDisable() override;
};

} // namespace korvan
