#pragma once

#include <glm/vec3.hpp>

namespace korvan {

struct MovementOverrideConfigData;

// A course section as the board controller sees it: the course direction
// at a point and the section's speed override. The game's world section
// implements it.
class ICourseSection {
public:
    virtual ~ICourseSection() = default;

    // The course direction (unit vector) at a world position.
    virtual glm::vec3 GetForward(const glm::vec3& position) const = 0;
    // The section's speeds, or nullptr when it has none.
    virtual const MovementOverrideConfigData* configOverride() const = 0;
};

} // namespace korvan
