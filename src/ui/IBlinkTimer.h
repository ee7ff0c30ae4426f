#pragma once

namespace korvan {

// An end-warning blinker below a powerup: blinks for `time` seconds after
// `delay` seconds (BlinkTimer implements it).
class IBlinkTimer {
public:
    virtual ~IBlinkTimer() = default;
    virtual void Play(float delay, float time) = 0;
};

} // namespace korvan
