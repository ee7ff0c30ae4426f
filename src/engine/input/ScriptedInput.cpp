/*
 * Plays back a prepared sequence of input events as if a device had sent them. The chained calls
 * move a cursor, by frame or by time, and queue events stamped with its position. BeginFrame feeds
 * the events that have come due through the inherited Feed methods and then lets BufferedInput
 * build the frame state, so queries need no special handling for scripted input.
 */
#include "engine/input/ScriptedInput.h"

#include <algorithm>

#include "engine/base/Time.h"

namespace engine {

ScriptedInput& ScriptedInput::AtFrame(uint64_t frame)
{
    cursorByTime_ = false;
    cursorFrame_ = frame;
    return *this;
}

ScriptedInput& ScriptedInput::AtTime(double seconds)
{
    cursorByTime_ = true;
    cursorTime_ = seconds;
    return *this;
}

ScriptedInput& ScriptedInput::Wait(uint64_t frames)
{
    // Adds to the frame cursor and returns to frame-based stamping: AtFrame(10).Wait(5) stamps 15.
    cursorByTime_ = false;
    cursorFrame_ += frames;
    return *this;
}

ScriptedInput& ScriptedInput::Queue(Event e)
{
    e.byTime = cursorByTime_;
    e.frame = cursorFrame_;
    e.time = cursorTime_;
    // Kept in due order; events due together stay in the order queued.
    auto due = [](const Event& x) { return x.byTime ? x.time : -1.0; };
    // Inserts before the first later event of the same timing kind, or at the end. With frames 5,
    // 10, 10 queued, a 7 goes before the first 10 and another 10 goes last. Frame and time events
    // are not ordered against each other.
    auto it = std::find_if(events_.begin(), events_.end(), [&](const Event& x) {
        if (x.byTime != e.byTime)
            return false;
        return x.byTime ? due(x) > due(e) : x.frame > e.frame;
    });
    events_.insert(it, std::move(e));
    return *this;
}

ScriptedInput& ScriptedInput::KeyDown(KeyCode key)
{
    Event e;
    e.kind = Event::Kind::Key;
    e.key = key;
    e.down = true;
    return Queue(std::move(e));
}
ScriptedInput& ScriptedInput::KeyUp(KeyCode key)
{
    Event e;
    e.kind = Event::Kind::Key;
    e.key = key;
    return Queue(std::move(e));
}

ScriptedInput& ScriptedInput::MouseMove(const glm::vec2& position)
{
    Event e;
    e.kind = Event::Kind::MouseMove;
    e.value = position;
    return Queue(std::move(e));
}

ScriptedInput& ScriptedInput::MouseDown(int button)
{
    Event e;
    e.kind = Event::Kind::MouseButton;
    e.id = button;
    e.down = true;
    return Queue(std::move(e));
}

ScriptedInput& ScriptedInput::MouseUp(int button)
{
    Event e;
    e.kind = Event::Kind::MouseButton;
    e.id = button;
    // Queued at the same cursor position as MouseDown, the press and release fall in one frame:
    // GetMouseButtonDown and GetMouseButtonUp are both true while GetMouseButton is false.
    e.down = false;
    return Queue(std::move(e));
}

ScriptedInput& ScriptedInput::Scroll(const glm::vec2& delta)
{
    Event e;
    e.kind = Event::Kind::Scroll;
    e.value = delta;
    return Queue(std::move(e));
}

ScriptedInput& ScriptedInput::TouchDown(int fingerId, const glm::vec2& position)
{
    Event e;
    e.kind = Event::Kind::Touch;
    e.id = fingerId;
    e.value = position;
    e.phase = Touch::Phase::Began;
    return Queue(std::move(e));
}

ScriptedInput& ScriptedInput::TouchMove(int fingerId, const glm::vec2& position)
{
    Event e;
    e.kind = Event::Kind::Touch;
    e.id = fingerId;
    e.value = position;
    e.phase = Touch::Phase::Moved;
    return Queue(std::move(e));
}

ScriptedInput& ScriptedInput::TouchUp(int fingerId, const glm::vec2& position)
{
    Event e;
    e.kind = Event::Kind::Touch;
    e.id = fingerId;
    e.value = position;
    e.phase = Touch::Phase::Ended;
    return Queue(std::move(e));
}

ScriptedInput& ScriptedInput::TouchCancel(int fingerId, const glm::vec2& position)
{
    Event e;
    e.kind = Event::Kind::Touch;
    e.id = fingerId;
    e.value = position;
    e.phase = Touch::Phase::Canceled;
    return Queue(std::move(e));
}

ScriptedInput& ScriptedInput::Axis(const std::string& name, float value)
{
    Event e;
    e.kind = Event::Kind::Axis;
    e.name = name;
    // An axis has a single value, carried in x; BeginFrame reads only that part.
    e.value = glm::vec2(value, 0.0f);
    return Queue(std::move(e));
}

void ScriptedInput::BeginFrame()
{
    const double now = Time::UnscaledTimeAsDouble();
    // The frame number is this object's own count of BeginFrame calls, taken before it is
    // increased.
    const uint64_t frame = frame_++;
    for (auto it = events_.begin(); it != events_.end();) {
        // Overdue events still count as due, so a long frame delays them but does not drop them.
        // The small tolerance absorbs rounding in the time sum.
        const bool due = it->byTime ? it->time <= now + 1e-9 : it->frame <= frame;
        if (!due) {
            // The scan goes on past events that are not due, because a due one of the other timing
            // kind may follow.
            ++it;
            continue;
        }
        const Event& e = *it;
        switch (e.kind) {
        case Event::Kind::Key: FeedKey(e.key, e.down); break;
        case Event::Kind::MouseMove: FeedMouseMove(e.value); break;
        case Event::Kind::MouseButton: FeedMouseButton(e.id, e.down); break;
        case Event::Kind::Scroll: FeedScroll(e.value); break;
        case Event::Kind::Touch: FeedTouch(e.id, e.value, e.phase); break;
        case Event::Kind::Axis: FeedDeviceAxis(e.name, e.value.x); break;
        }
        // Erased only after the switch, since e refers to this element.
        it = events_.erase(it);
    }
    // Comes last so that the events just fed are visible in this same frame.
    BufferedInput::BeginFrame();
}

} // namespace engine
