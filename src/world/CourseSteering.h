#pragma once

#include <glm/vec3.hpp>

namespace korvan {

// The course's direction and path at a position, from the player's current
// section (world forward and the position itself without one).
glm::vec3 CourseForwardAt(const glm::vec3& position);
glm::vec3 CoursePathPositionAt(const glm::vec3& position);

} // namespace korvan
