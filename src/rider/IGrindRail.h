#pragma once

#include <cstdint>

namespace engine {
class Spline;
class Transform;
}

namespace korvan {

// A rail or edge the board can grind, as the board controller sees it. The
// grind rails implement it.
class IGrindRail {
public:
    enum class GrindType : int32_t { Rail = 1, LeftEdge = 2, RightEdge = 3, Straight = 4 };
    // The side from which the board came onto the rail.
    enum class ApproachDirection : int32_t { Left = 1, Right = 2 };

    virtual ~IGrindRail() = default;

    // The rail's path; its node places it in the world.
    virtual engine::Spline* spline() const = 0;
    virtual GrindType type() const = 0;
    virtual bool useCustomSpeed() const = 0;
    virtual float customSpeed() const = 0;
    virtual float customSpeedSmoothing() const = 0;
};

} // namespace korvan
