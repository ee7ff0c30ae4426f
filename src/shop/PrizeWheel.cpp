/*
 * Simulates a prize wheel that is dragged or launched, slows down and reports the prize under its
 * arm. Drag measures a speed, Release or Launch turns it into a spin through LaunchNow, and Update
 * then damps the speed, moves the wheel, waits out a pause and calls onSpinResult. The resting
 * angle is predicted at launch, so the outcome is known before the wheel stops. After a result the
 * wheel stays disabled until Reset or Resume prepares it again.
 */
#include "shop/PrizeWheel.h"

#include <algorithm>
#include <cmath>

namespace korvan {

namespace {
float Wrap360(float a)
{
    a = std::fmod(a, 360.0f);
    // fmod keeps the sign of its input, so -30 has to be lifted to 330.
    return a < 0.0f ? a + 360.0f : a;
}
} // namespace

float PrizeWheel::Progression(float wheelAngle, float armAngle, int segments)
{
    if (segments <= 0)
        return 0.0f;
    const float segment = 360.0f / static_cast<float>(segments);
    float d = Wrap360(wheelAngle) - armAngle;
    if (d < 0.0f)
        d += 360.0f;
    // The half segment centres segment 0 on the arm. With 8 segments and the arm at 0, an angle of
    // 350 gives (350 + 22.5) / 45 = 8.28, which wraps to 0.28 and so lies in segment 0.
    return std::fmod((d + segment / 2.0f) / segment, static_cast<float>(segments));
}

int PrizeWheel::SegmentAt(float angle) const
{
    const int n = static_cast<int>(prizes.size());
    if (n == 0)
        return -1;
    return std::clamp(static_cast<int>(std::floor(Progression(angle, armAngle, n))), 0, n - 1);
}

float PrizeWheel::TickPitch(float speed)
{
    const float t = std::clamp(std::fabs(speed) / maxSpeed, 0.0f, 1.0f);
    return minPitch + (maxPitch - minPitch) * t;
}

// A critically damped spring pulling s towards zero, with v as its rate of change carried between
// calls. k approximates exp(-x); at x = 1 it is 1 / 2.715, about 0.368. If a step would cross
// zero, both values are cleared so that the wheel never swings back.
void PrizeWheel::SmoothToZero(float& s, float& v, float smoothTime, float dt)
{
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float t = (v + omega * s) * dt;
    const float before = s;
    v = (v - omega * t) * k;
    s = (s + t) * k;
    if ((before > 0.0f) != (s > 0.0f) && before != 0.0f) {
        s = 0.0f;
        v = 0.0f;
    }
}

float PrizeWheel::PredictRest(float angle, float speed, float smoothTime)
{
    float v = 0.0f;
    // A bounded walk: the damping brings any speed under the rest speed long before.
    for (int i = 0; i < 100000 && std::fabs(speed) > restSpeed; ++i) {
        // Same order as in Update, damping first and then moving, so a run at the nominal frame
        // time lands on the same angle. Speed is in degrees per frame, hence no dt in the sum.
        SmoothToZero(speed, v, smoothTime, NOMINAL_FRAME);
        angle = Wrap360(angle + speed);
    }
    return angle;
}

void PrizeWheel::SetEnabled(bool on)
{
    if (on && !enabled) {
        spinSpeed = 0.0f;
        spinDampVelocity = 0.0f;
    }
    enabled = on;
}

void PrizeWheel::Reset()
{
    SetEnabled(true);
    spinLaunched = false;
    restingAngle.reset();
}

void PrizeWheel::Drag(float a)
{
    if (!enabled || spinLaunched)
        return;
    if (!dragging) {
        // Keeps the offset between pointer and wheel, so grabbing the wheel does not make it jump.
        dragBaseAngle = a - wheelAngle;
        dragging = true;
        spinSpeed = 0.0f;
        return;
    }
    const float next = a - dragBaseAngle;
    float delta = next - wheelAngle;
    // The shortest way round: a drag across the 0/360 seam is no full turn.
    delta = std::fmod(delta + 540.0f, 360.0f) - 180.0f;
    // The last step of the drag becomes the speed that Release launches with. From 350 to 10 the
    // raw difference is -340, which wraps to 20.
    spinSpeed = delta;
    wheelAngle = Wrap360(next);
    dragBaseAngle = a - wheelAngle;
}

void PrizeWheel::LaunchNow(float variation01)
{
    spinSpeed = std::clamp(spinSpeed, -maxSpeed, maxSpeed);
    spinLaunched = true;
    // Maps 0 to 1 onto -1 to 1: 0.5 leaves the damping time unchanged, while 0 and 1 shorten or
    // lengthen it by the full percentage.
    spinDampVariation = (std::clamp(variation01, 0.0f, 1.0f) * 2.0f - 1.0f) * spinDampTime * spinDampVariationPercentage;
    spinDampVelocity = 0.0f;
    restingAngle = PredictRest(wheelAngle, spinSpeed, spinDampTime + spinDampVariation);
    if (onSpinBegun)
        onSpinBegun();
}

bool PrizeWheel::Release(float variation01)
{
    if (!dragging)
        return false;
    dragging = false;
    // Too slow for a launch, but the speed is kept: Update lets the wheel coast to a stop without
    // reporting a prize.
    if (std::fabs(spinSpeed) <= launchSpeedRequired)
        return false;
    LaunchNow(variation01);
    return true;
}

bool PrizeWheel::Launch(float speed, float variation01)
{
    if (!enabled || spinLaunched || std::fabs(speed) <= launchSpeedRequired)
        return false;
    dragging = false;
    spinSpeed = speed;
    LaunchNow(variation01);
    return true;
}

// With the launch flag set and no speed, Update goes straight to the closing pause and then
// reports the segment at this angle. onSpinBegun is not called.
void PrizeWheel::Resume(float angle)
{
    enabled = true;
    dragging = false;
    spinLaunched = true;
    spinSpeed = 0.0f;
    spinDampVelocity = 0.0f;
    wheelAngle = Wrap360(angle);
    restingAngle = wheelAngle;
    endSpinPauseTimer = 0.0f;
}

void PrizeWheel::UpdateArm()
{
    const int index = SegmentAt(wheelAngle);
    // Ticks once per change of segment; with no prizes the index is -1 and nothing fires.
    if (index != lastTickSegment && index >= 0) {
        if (onTick)
            onTick(index);
        if (onTickSound)
            onTickSound(TickPitch(spinSpeed));
    }
    lastTickSegment = index;
    const float progression = GetWheelProgression();
    const float within = index >= 0 ? progression - static_cast<float>(index) : 0.0f;
    const float sign = spinSpeed < 0.0f ? -1.0f : 1.0f;
    armRotation = armWiggleFactor * armWiggleCurve(within) * sign + armAngle;
}

void PrizeWheel::Update(float dt)
{
    if (!enabled)
        return;
    UpdateArm();
    if (dragging)
        return;
    if (std::fabs(spinSpeed) > restSpeed) {
        SmoothToZero(spinSpeed, spinDampVelocity, spinDampTime + spinDampVariation, dt);
        wheelAngle = Wrap360(wheelAngle + spinSpeed);
        if (std::fabs(spinSpeed) <= restSpeed && spinLaunched && restingAngle) {
            // Frame times may differ from the nominal one: rest where the
            // spin was promised to.
            wheelAngle = *restingAngle;
            spinSpeed = 0.0f;
        }
        return;
    }
    if (!spinLaunched)
        return;
    endSpinPauseTimer += dt;
    if (endSpinPauseTimer < endSpinPauseDuration)
        return;
    endSpinPauseTimer = 0.0f;
    UpdateArm();
    // Disabled before the callback, so a handler may call Reset without having it undone here.
    enabled = false;
    const int index = lastTickSegment;
    if (onSpinResult)
        onSpinResult(index >= 0 ? prizes[static_cast<size_t>(index)] : std::string());
}

} // namespace korvan
