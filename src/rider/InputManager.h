#pragma once

#include <array>
#include <cstdint>

#include "engine/base/Hook.h"
#include "engine/scene/Component.h"

namespace korvan {

// The single source of the rider's steering and jump in a run. Once a frame
// it merges the on-screen soft keys, the platform's steering axis
// "Horizontal" and its jump button "Jump" into one steering value (-1..1)
// and one jump flag, under the switches with which the run and the tutorial
// block steering or jumping or force a jump. While the game or the time
// scale is paused the outputs keep their values.
class InputManager : public engine::Component {
public:
    enum class InputKey : int32_t { Left = 0, Jump = 1, Right = 2 };
    static constexpr size_t KEY_COUNT = 3;

    // The platform's names.
    static constexpr const char* HORIZONTAL_AXIS = "Horizontal";
    static constexpr const char* JUMP_BUTTON = "Jump";

    // The scene's input manager; nullptr when there is none.
    static InputManager* Instance;
    static bool hasInstance() { return Instance != nullptr; }

    // Whether the run is paused (the run state machine installs it; unset:
    // never paused).
    static engine::Hook<bool()> isGamePaused;

    bool blockJump = false;
    bool blockTurn = false;
    std::array<bool, KEY_COUNT> state{};
    bool jumpOverride = false;

    void SetDown(InputKey input, bool isDown) { state[static_cast<size_t>(input)] = isDown; }
    bool isDown(InputKey input) const { return state[static_cast<size_t>(input)]; }

    // This frame's jump input before the switches.
    bool jumpRaw() const { return jumpRaw_; }
    float turn() const { return turn_; }
    bool jump() const { return jump_; }

    // The merge of one frame (run by Update).
    void ReadInput();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool jumpRaw_ = false;
    float turn_ = 0.0f;
    bool jump_ = false;
};

} // namespace korvan
