#pragma once

#include "core/InstancedDataSet.h"
#include "world/Powerup.h"

namespace korvan {

// The powerups' entries: ResourceRoot + "/Datasets/Powerups".
class PowerupDataSet : public InstancedDataSet<PowerupData> {
public:
    static constexpr const char* SET_NAME = "Powerups";

    // Loaded on first use and kept; nullptr while it cannot be loaded.
    static PowerupDataSet* instance() { return Instance<PowerupDataSet>(); }
};

} // namespace korvan
