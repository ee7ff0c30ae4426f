#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace korvan {

// A section's speed override: the board eases towards these instead of its
// own settings while the rider is on the section.
struct MovementOverrideConfigData {
    float groundSpeed = 40.0f;
    float maxOverSpeed = 50.0f;
    float overspeedSlope = 1.0f;
};

} // namespace korvan
