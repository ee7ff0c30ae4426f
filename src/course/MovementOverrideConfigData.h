#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace korvan {

// A section's speed override: while the rider's current course section carries one,
// the board controller eases towards these instead of the board settings'
// ground speed, maximum speed and overspeed slope.
//
// Asset format: {"groundSpeed": 12, "maxOverSpeed": 20, "overspeedSlope": 4}
// (all three required).
struct MovementOverrideConfigData {
    float groundSpeed = 0.0f;
    float maxOverSpeed = 0.0f;
    float overspeedSlope = 0.0f;

    // Null with the reason when a field is missing or not a number.
    static std::shared_ptr<MovementOverrideConfigData> FromJson(const nlohmann::ordered_json& json,
                                                                std::string* reason = nullptr);
};

} // namespace korvan
