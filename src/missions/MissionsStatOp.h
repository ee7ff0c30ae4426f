#pragma once

#include <cstdint>

namespace korvan {

// What a queued statistic change does (MissionsSystem::StatOp).
enum class MissionsStatOp : int32_t {
    Set = 0, // replaces the value
    Add = 1, // adds to the value
};

} // namespace korvan
