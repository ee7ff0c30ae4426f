/*
 * Keeps the process-wide clocks in one state object that the static accessors read and write.
 * BeginFrame advances real time and scaled game time together, once per frame. Between
 * BeginFixedStep and EndFixedStep the game time and delta accessors answer from the fixed clock
 * instead, so the two calls must be paired.
 */
#include "engine/base/Time.h"

#include <algorithm>
#include <chrono>

namespace engine {

namespace {
struct TimeState {
    double gameTime = 0.0;
    double realTime = 0.0;
    float deltaTime = 0.0f;
    float realDelta = 0.0f;
    float timeScale = 1.0f;
    float fixedDelta = 0.02f;
    double fixedTime = 0.0;
    float maxDelta = 1.0f / 3.0f;
    uint64_t frameCount = 0;
    int targetFrameRate = -1;
    bool inFixedStep = false;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

TimeState& S()
{
    static TimeState s;
    return s;
}
} // namespace

float Time::GameTime() { return static_cast<float>(S().inFixedStep ? S().fixedTime : S().gameTime); }
double Time::GameTimeAsDouble() { return S().inFixedStep ? S().fixedTime : S().gameTime; }
float Time::DeltaTime() { return S().inFixedStep ? S().fixedDelta : S().deltaTime; }
float Time::UnscaledTime() { return static_cast<float>(S().realTime); }
double Time::UnscaledTimeAsDouble() { return S().realTime; }
float Time::UnscaledDeltaTime() { return S().realDelta; }

float Time::RealtimeSinceStartup()
{
    using namespace std::chrono;
    // Reads the clock at each call, so unlike UnscaledTime the value moves within a frame.
    return duration<float>(steady_clock::now() - S().start).count();
}

float Time::TimeScale() { return S().timeScale; }
// Negative and NaN scales both fail the comparison and become 0, which stops game time.
void Time::SetTimeScale(float scale) { S().timeScale = scale > 0.0f ? scale : 0.0f; }
float Time::FixedDeltaTime() { return S().fixedDelta; }
void Time::SetFixedDeltaTime(float seconds) { S().fixedDelta = std::max(0.0001f, seconds); }
float Time::FixedTime() { return static_cast<float>(S().fixedTime); }
bool Time::InFixedTimeStep() { return S().inFixedStep; }
float Time::MaximumDeltaTime() { return S().maxDelta; }
void Time::SetMaximumDeltaTime(float seconds) { S().maxDelta = std::max(0.0001f, seconds); }
uint64_t Time::FrameCount() { return S().frameCount; }
int Time::TargetFrameRate() { return S().targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { S().targetFrameRate = fps; }

void Time::Reset()
{
    // The fresh state also takes a new start point, so time since startup begins again at zero.
    S() = TimeState{};
}

void Time::BeginFrame(double realDelta)
{
    auto& s = S();
    realDelta = std::max(0.0, realDelta);
    s.realDelta = static_cast<float>(realDelta);
    s.realTime += realDelta;
    // The cap applies before the scale and to game time only: a 0.5 s frame at scale 0.5 adds
    // about 0.167 s of game time but 0.5 s of real time.
    const double gameDelta = std::min(realDelta, static_cast<double>(s.maxDelta)) * s.timeScale;
    s.deltaTime = static_cast<float>(gameDelta);
    s.gameTime += gameDelta;
    ++s.frameCount;
}

void Time::BeginFixedStep()
{
    auto& s = S();
    // Advanced before the step runs, so the first step after a reset sees one fixedDelta, not 0.
    s.fixedTime += s.fixedDelta;
    s.inFixedStep = true;
}

void Time::EndFixedStep() { S().inFixedStep = false; }

} // namespace engine
