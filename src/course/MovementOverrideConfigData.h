#pragma once

namespace korvan {

// A section's speed override: the board eases towards these instead of its
// own settings while the rider is on the section.
struct MovementOverrideConfigData {
    float groundSpeed = 17.5f;
    float maxOverSpeed = 35.0f;
    float overspeedSlope = 5.0f;
};

} // namespace korvan
