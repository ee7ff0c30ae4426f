#pragma once

#include <string_view>

namespace korvan {

// The states of a run in the game scene, one task each.
enum class LevelState {
    None,
    Load,
    Intro,
    ChallengeReplay,
    Play,
    Replay,
    Crash,
    Revive,
    GameOver,
    Settings,
    Credits,
};

std::string_view ToString(LevelState state);

} // namespace korvan
