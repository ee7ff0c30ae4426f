/*
 * Turns a stream of input events into a state that stays steady for a frame. Feed calls change the
 * live sets, finger records, mouse position and scroll sum; BeginFrame then copies them into the
 * frame fields that the key, mouse and touch queries read. Key smoothing for named axes also
 * advances in BeginFrame, so it must run once per frame, after that frame's events are fed. Device
 * axis values have no frame copy: GetAxis and GetAxisRaw read the last value fed.
 */
#include "engine/input/BufferedInput.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Mathf.h"
#include "engine/base/Time.h"

namespace engine {

namespace {
int Code(KeyCode k) { return static_cast<int>(k); }
// Mouse buttons share the key code range, so one group of sets serves both; this relies on their
// codes following Mouse0 without gaps.
int MouseCode(int button) { return Code(KeyCode::Mouse0) + button; }
// Returns the value further from 0 with its sign kept, and a on a tie: 0.3 and -0.8 give -0.8.
float AbsMax(float a, float b) { return std::abs(b) > std::abs(a) ? b : a; }
} // namespace

BufferedInput::BufferedInput()
{
    using K = KeyCode;
    SetAxisBinding({"Horizontal", {K::RightArrow, K::D}, {K::LeftArrow, K::A}, "LeftStickX"});
    SetAxisBinding({"Vertical", {K::UpArrow, K::W}, {K::DownArrow, K::S}, "LeftStickY"});
    SetAxisBinding({"Submit", {K::Return, K::KeypadEnter, K::Space, K::JoystickButton0}, {}, ""});
    SetAxisBinding({"Cancel", {K::Escape, K::JoystickButton1}, {}, ""});
}

void BufferedInput::SetAxisBinding(AxisBinding binding)
{
    // The name is copied before the binding is moved from. Replacing a binding leaves its entry in
    // axisStates_, so the smoothed value carries over.
    std::string name = binding.name;
    bindings_[name] = std::move(binding);
}

const AxisBinding* BufferedInput::FindAxisBinding(std::string_view name) const
{
    auto it = bindings_.find(name);
    return it == bindings_.end() ? nullptr : &it->second;
}

void BufferedInput::FeedKey(KeyCode key, bool down)
{
    const int c = Code(key);
    // insert reports true just when the key was not yet held, so repeated down events count as one
    // press. In the same way, releasing a key that is not held records nothing.
    if (down && held_.insert(c).second)
        pressedBetween_.insert(c);
    else if (!down && held_.erase(c))
        releasedBetween_.insert(c);
}

void BufferedInput::FeedMouseButton(int button, bool down)
{
    if (button < 0 || button > 6)
        return;
    FeedKey(static_cast<KeyCode>(MouseCode(button)), down);
}

void BufferedInput::FeedTouch(int fingerId, const glm::vec2& position, Touch::Phase phase)
{
    auto it = fingers_.find(fingerId);
    if (phase == Touch::Phase::Ended || phase == Touch::Phase::Canceled) {
        if (it == fingers_.end())
            return;
        // The record stays until BeginFrame has reported the end; erasing it here would lose the
        // final phase.
        it->second.position = position;
        it->second.ended = true;
        it->second.canceled = phase == Touch::Phase::Canceled;
        return;
    }
    if (it == fingers_.end() || it->second.ended) {
        Finger f;
        f.position = f.framePosition = position;
        fingers_[fingerId] = f;
        return;
    }
    it->second.position = position;
}

void BufferedInput::FeedDeviceAxis(const std::string& name, float value)
{
    deviceAxes_[name] = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
}

void BufferedInput::ReleaseAll()
{
    // Loops over a copy because FeedKey erases from held_. Going through FeedKey also makes the
    // releases show up in GetKeyUp next frame.
    for (int c : std::set<int>(held_))
        FeedKey(static_cast<KeyCode>(c), false);
    for (auto& [id, f] : fingers_)
        f.ended = true, f.canceled = true;
    for (auto& [name, v] : deviceAxes_)
        v = 0.0f;
}

void BufferedInput::BeginFrame()
{
    // Unscaled time keeps axis smoothing running when the time scale is 0.
    const float now = Time::UnscaledTime();
    const float dt = std::max(0.0f, now - lastFrameTime_);
    lastFrameTime_ = now;

    frameHeld_ = held_;
    // The swap hands over the collected changes and leaves last frame's sets behind, which the
    // clears below then empty. Clearing first would drop the events.
    frameDown_.swap(pressedBetween_);
    frameUp_.swap(releasedBetween_);
    pressedBetween_.clear();
    releasedBetween_.clear();

    // Must come before frameMouse_ is overwritten, or mouseDelta would be zero.
    previousMouse_ = frameMouse_;
    frameMouse_ = mouse_;
    frameScroll_ = scroll_;
    scroll_ = glm::vec2(0.0f);

    frameTouches_.clear();
    for (auto it = fingers_.begin(); it != fingers_.end();) {
        Finger& f = it->second;
        Touch t;
        t.fingerId = it->first;
        t.position = f.position;
        t.deltaTime = dt;
        bool remove = false;
        // Tested before ended, so a finger that was also lifted keeps its ended flag and is
        // reported again, as an end, in the next frame.
        if (f.began) {
            t.phase = Touch::Phase::Began;
            f.began = false;
        } else if (f.ended) {
            t.phase = f.canceled ? Touch::Phase::Canceled : Touch::Phase::Ended;
            t.deltaPosition = f.position - f.framePosition;
            remove = true;
        } else {
            t.deltaPosition = f.position - f.framePosition;
            t.phase = t.deltaPosition == glm::vec2(0.0f) ? Touch::Phase::Stationary : Touch::Phase::Moved;
        }
        f.framePosition = f.position;
        frameTouches_.push_back(t);
        it = remove ? fingers_.erase(it) : std::next(it);
    }

    // Runs after frameHeld_ is refreshed, since KeyPart reads it.
    for (const auto& [name, b] : bindings_) {
        AxisState& s = axisStates_[name];
        const float target = KeyPart(b);
        // With the default sensitivity of 3 and dt 0.1, reversing from 0.8 drops to 0 and then
        // reaches -0.3 in the same frame; without snap it would only reach 0.5.
        if (b.snap && target != 0.0f && s.smoothed != 0.0f && (target > 0.0f) != (s.smoothed > 0.0f))
            s.smoothed = 0.0f;
        if (target == 0.0f)
            s.smoothed = Mathf::MoveTowards(s.smoothed, 0.0f, b.gravity * dt);
        else
            s.smoothed = Mathf::MoveTowards(s.smoothed, target, b.sensitivity * dt);
    }
}

bool BufferedInput::GetKey(KeyCode key) const { return frameHeld_.count(Code(key)) > 0; }
bool BufferedInput::GetKeyDown(KeyCode key) const { return frameDown_.count(Code(key)) > 0; }
bool BufferedInput::GetKeyUp(KeyCode key) const { return frameUp_.count(Code(key)) > 0; }
bool BufferedInput::GetMouseButton(int button) const { return frameHeld_.count(MouseCode(button)) > 0; }
bool BufferedInput::GetMouseButtonDown(int button) const { return frameDown_.count(MouseCode(button)) > 0; }
bool BufferedInput::GetMouseButtonUp(int button) const { return frameUp_.count(MouseCode(button)) > 0; }

Touch BufferedInput::GetTouch(int index) const
{
    // An index outside the frame's list yields a default Touch instead of reading past the end.
    if (index < 0 || index >= static_cast<int>(frameTouches_.size()))
        return Touch{};
    return frameTouches_[static_cast<size_t>(index)];
}

float BufferedInput::KeyPart(const AxisBinding& b) const
{
    float v = 0.0f;
    for (KeyCode k : b.positive)
        if (frameHeld_.count(Code(k)))
            v += 1.0f;
    for (KeyCode k : b.negative)
        if (frameHeld_.count(Code(k)))
            v -= 1.0f;
    // Opposite keys cancel out, and two keys for the same side add up to 2, which is cut to 1.
    return std::clamp(v, -1.0f, 1.0f);
}

float BufferedInput::DevicePart(const AxisBinding& b) const
{
    // The bound device axis, or a value fed under the axis's own name.
    float v = 0.0f;
    if (!b.deviceAxis.empty()) {
        if (auto it = deviceAxes_.find(b.deviceAxis); it != deviceAxes_.end())
            v = b.invertDevice ? -it->second : it->second;
    }
    if (auto it = deviceAxes_.find(b.name); it != deviceAxes_.end())
        v = AbsMax(v, it->second);
    // A hard cut without rescaling: with a dead zone of 0.19, 0.18 reads 0 and 0.2 stays 0.2.
    return std::abs(v) < b.deadZone ? 0.0f : v;
}

float BufferedInput::GetAxis(std::string_view name) const
{
    if (const AxisBinding* b = FindAxisBinding(name)) {
        // A binding has no smoothing state until the first BeginFrame after it was added; its key
        // part reads 0 until then.
        auto s = axisStates_.find(name);
        return AbsMax(s == axisStates_.end() ? 0.0f : s->second.smoothed, DevicePart(*b));
    }
    // A name without a binding reads the device value directly, with no dead zone.
    auto it = deviceAxes_.find(name);
    return it == deviceAxes_.end() ? 0.0f : it->second;
}

float BufferedInput::GetAxisRaw(std::string_view name) const
{
    // Keys count at full strength at once here, but the dead zone still applies to the device
    // part.
    if (const AxisBinding* b = FindAxisBinding(name))
        return AbsMax(KeyPart(*b), DevicePart(*b));
    auto it = deviceAxes_.find(name);
    return it == deviceAxes_.end() ? 0.0f : it->second;
}

bool BufferedInput::GetButton(std::string_view name) const
{
    const AxisBinding* b = FindAxisBinding(name);
    if (!b)
        return false;
    auto any = [&](const std::vector<KeyCode>& keys) {
        return std::any_of(keys.begin(), keys.end(), [&](KeyCode k) { return frameHeld_.count(Code(k)) > 0; });
    };
    // Negative keys count too, so "Horizontal" is held with either A or D.
    return any(b->positive) || any(b->negative);
}

bool BufferedInput::GetButtonDown(std::string_view name) const
{
    const AxisBinding* b = FindAxisBinding(name);
    if (!b)
        return false;
    auto any = [&](const std::vector<KeyCode>& keys) {
        return std::any_of(keys.begin(), keys.end(), [&](KeyCode k) { return frameDown_.count(Code(k)) > 0; });
    };
    // Works per key: pressing a second bound key while the first is held reads as down again.
    return any(b->positive) || any(b->negative);
}

bool BufferedInput::GetButtonUp(std::string_view name) const
{
    const AxisBinding* b = FindAxisBinding(name);
    if (!b)
        return false;
    auto any = [&](const std::vector<KeyCode>& keys) {
        return std::any_of(keys.begin(), keys.end(), [&](KeyCode k) { return frameUp_.count(Code(k)) > 0; });
    };
    // Likewise, letting go of one bound key reads as up even while another keeps GetButton true.
    return any(b->positive) || any(b->negative);
}

} // namespace engine
