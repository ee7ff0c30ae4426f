#pragma once

namespace korvan {

class ICourseSection;

// The rider object as its board controller sees it. The rider object
// implements it.
class ISkateRider {
public:
    virtual ~ISkateRider() = default;

    // The player's rider (not a replay ghost).
    virtual bool isPlayer() const = 0;
    // The course section the rider is in, or nullptr.
    virtual ICourseSection* currentSection() const = 0;
};

} // namespace korvan
