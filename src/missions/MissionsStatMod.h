#pragma once

#include <cstdint>
#include <string>

#include "missions/MissionsStatOp.h"

namespace korvan {

// One queued statistic change (MissionsSystem::StatMod).
struct MissionsStatMod {
    std::string name_;
    MissionsStatOp op_ = MissionsStatOp::Add;
    int64_t amount_ = 0;
};

} // namespace korvan
