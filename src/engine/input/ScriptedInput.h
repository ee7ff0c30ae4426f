#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "engine/input/BufferedInput.h"

namespace engine {

// Input played from a script, so a test can play the game as a person
// would: a queue of timed events (keys, mouse, fingers, device axes), each
// due at a frame number (counted by this backend's BeginFrame calls, the
// first being frame 0) or at a real time (Time::UnscaledTime). Every event
// due by a frame's start is applied, in the order queued, before that frame
// is read. Build scripts with the cursor calls:
//
//   script.AtFrame(2).TouchDown(0, {100, 200})
//         .AtFrame(3).TouchMove(0, {140, 200})
//         .AtFrame(4).TouchUp(0, {140, 200});
class ScriptedInput : public BufferedInput {
public:
    // Later events are due at that frame (or time) until the cursor moves.
    ScriptedInput& AtFrame(uint64_t frame);
    ScriptedInput& AtTime(double seconds);
    // Moves the cursor `frames` frames on from where it is (frame cursors only).
    ScriptedInput& Wait(uint64_t frames);

    ScriptedInput& KeyDown(KeyCode key);
    ScriptedInput& KeyUp(KeyCode key);
    ScriptedInput& MouseMove(const glm::vec2& position);
    ScriptedInput& MouseDown(int button);
    ScriptedInput& MouseUp(int button);
    ScriptedInput& Scroll(const glm::vec2& delta);
    ScriptedInput& TouchDown(int fingerId, const glm::vec2& position);
    ScriptedInput& TouchMove(int fingerId, const glm::vec2& position);
    ScriptedInput& TouchUp(int fingerId, const glm::vec2& position);
    ScriptedInput& TouchCancel(int fingerId, const glm::vec2& position);
    ScriptedInput& Axis(const std::string& name, float value);

    void BeginFrame() override;

    // Frames begun so far.
    uint64_t frame() const { return frame_; }
    // Events not yet applied.
    size_t pending() const { return events_.size(); }
    bool finished() const { return events_.empty(); }

private:
    struct Event {
        enum class Kind { Key, MouseMove, MouseButton, Scroll, Touch, Axis };
        Kind kind = Kind::Key;
        bool byTime = false;
        uint64_t frame = 0;
        double time = 0.0;
        KeyCode key = KeyCode::None;
        bool down = false;
        int id = 0;
        glm::vec2 value{0.0f};
        Touch::Phase phase = Touch::Phase::Began;
        std::string name;
    };
    ScriptedInput& Queue(Event e);

    std::deque<Event> events_;
    uint64_t frame_ = 0;
    bool cursorByTime_ = false;
    uint64_t cursorFrame_ = 0;
    double cursorTime_ = 0.0;
};

} // namespace engine
