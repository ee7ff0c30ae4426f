/*
 * Gives each run state its name as a view of a string literal, which stays valid after the call.
 */
#include "flow/LevelState.h"

namespace korvan {

std::string_view ToString(LevelState state)
{
    switch (state) {
    case LevelState::None: return "None";
    case LevelState::Load: return "Load";
    case LevelState::Intro: return "Intro";
    case LevelState::ChallengeReplay: return "ChallengeReplay";
    case LevelState::Play: return "Play";
    case LevelState::Replay: return "Replay";
    case LevelState::Crash: return "Crash";
    case LevelState::Revive: return "Revive";
    case LevelState::GameOver: return "GameOver";
    case LevelState::Settings: return "Settings";
    case LevelState::Credits: return "Credits";
    }
    // Reached only by a value outside the enumerators; without a default, compilers can warn about
    // an unhandled state.
    return "?";
}

} // namespace korvan
