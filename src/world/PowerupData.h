#pragma once

#include <string>
#include <vector>

#include "core/DataSetItem.h"
#include "engine/base/Color.h"

namespace korvan {

// One powerup's entry of the "Powerups" data set: its durations at the
// upgrade levels, its shop colours and icon.
class PowerupData : public DataSetItem {
public:
    float minDuration = 5.0f;
    float maxDuration = 15.0f;
    std::vector<engine::Color> colors;
    std::string icon;

    // lerp(minDuration, maxDuration, (level - 1) / 5), the factor clamped
    // to 0..1: level 6 would reach maxDuration, which the shop never sells.
    float DurationAt(int level) const;
    // The upgrade level in the player data (1 when unset).
    int level() const;
    float duration() const { return DurationAt(level()); }
    std::string labelText() const;
    std::string description() const;
    std::string upgradeInfo() const;

    void Read(const nlohmann::ordered_json& entry) override;
};

} // namespace korvan
