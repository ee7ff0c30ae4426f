#pragma once

#include <cstdint>

namespace korvan {

// How a run ended; kept per run in the player data and in replays. The
// board controller names it SkateController::CrashType.
enum class CrashType : int32_t {
    Landing = 1,
    Hazard = 2,
    Environment = 3,
    Skid = 4,
    Fall = 5,
    Pedestrian = 6,
    Vehicle = 7,
    LandOnTrick = 8,
    Hydrant = 9,
    OutOfBounds = 100,
};

} // namespace korvan
