#pragma once

#include <cstdint>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvan {

// The physics and result of one prize wheel: dragged round by the pointer,
// launched by a fast enough release (or a spin control), slowed by a
// critically damped smoothing and stopped on the segment under the arm.
// Angles are degrees about the view axis; speeds degrees per frame. The
// resting angle is worked out when the spin launches, so whoever keeps it
// with the spin can land a spin cut short on the same segment.
class PrizeWheel {
public:
    static constexpr float maxSpeed = 10.0f;
    static constexpr float launchSpeedRequired = 5.0f;
    static constexpr float spinDampVariationPercentage = 0.25f;
    static constexpr float endSpinPauseDuration = 0.5f;
    static constexpr float restSpeed = 0.015f;
    static constexpr float armWiggleFactor = 1.0f;
    static constexpr int numAudioSources = 3;
    static constexpr float minPitch = 0.9f;
    static constexpr float maxPitch = 1.1f;
    // The frame time the resting angle is worked out at (the game's frame).
    static constexpr float NOMINAL_FRAME = 1.0f / 60.0f;

    std::function<void()> onSpinBegun;
    std::function<void(int)> onTick;
    std::function<void(const std::string&)> onSpinResult;
    // A segment passed the arm: the tick's pitch (higher the faster the wheel turns).
    std::function<void(float)> onTickSound;

    // Segment IDs in layout order, counter-clockwise from the arm.
    std::vector<std::string> prizes;
    float armAngle = 0.0f;
    float spinDampTime = 1.5f;
    // The arm's kick over a segment's passing (0: a rod just passed, 1: the
    // next is due), in degrees; it relaxes as the segment goes by.
    std::function<float(float)> armWiggleCurve = [](float t) {
        const float r = 1.0f - std::clamp(t, 0.0f, 1.0f);
        return 24.0f * r * r * r;
    };
    // The arm's angle now: its place plus the wiggle against the spin.
    float armRotation = 0.0f;

    bool enabled = false;
    bool dragging = false;
    bool spinLaunched = false;
    float dragBaseAngle = 0.0f;
    float wheelAngle = 0.0f;
    float spinSpeed = 0.0f;
    float spinDampVelocity = 0.0f;
    float spinDampVariation = 0.0f;
    float endSpinPauseTimer = 0.0f;
    int lastTickSegment = -1;
    // Where the launched spin comes to rest.
    std::optional<float> restingAngle;

    float segmentAngle() const { return prizes.empty() ? 360.0f : 360.0f / static_cast<float>(prizes.size()); }

    // ((d + segment / 2) / segment) mod n with d = wheel - arm in [0, 360).
    static float Progression(float wheelAngle, float armAngle, int segments);
    float GetWheelProgression() const { return Progression(wheelAngle, armAngle, static_cast<int>(prizes.size())); }
    // The segment under the arm at a wheel angle.
    int SegmentAt(float angle) const;
    // The tick's pitch at a speed: from minPitch at rest to maxPitch at maxSpeed.
    static float TickPitch(float speed);

    // One critically damped step of the speed toward 0 (s: speed, v: its velocity).
    static void SmoothToZero(float& s, float& v, float smoothTime, float dt);
    // Where a wheel at `angle` launched at `speed` rests, stepped at NOMINAL_FRAME.
    static float PredictRest(float angle, float speed, float smoothTime);

    // Pointer held at this angle about the wheel's centre (ignored once launched).
    void Drag(float pointerAngle);
    // Pointer let go; `variation01` in [0, 1] picks the damping variation.
    // True when it launched a spin.
    bool Release(float variation01);
    // A spin control: launches at the given speed when it is fast enough.
    bool Launch(float speed, float variation01);
    // Puts back a spin that was cut short: the wheel at its resting angle,
    // the result due after the end pause.
    void Resume(float angle);
    // Enabling resets the speed.
    void SetEnabled(bool on);
    void Reset();
    void Update(float dt);

private:
    void UpdateArm();
    void LaunchNow(float variation01);
};

} // namespace korvan
