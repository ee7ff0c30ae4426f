#pragma once

#include <glm/vec3.hpp>

#include "rider/ICourseSection.h"

namespace korvan {

// A course section as the rider object sees it: how far a point has come
// through it, the next section built after it, and its end point. The
// game's world section implements it.
class IWorldSection : public ICourseSection {
public:
    // Distance of `position` along the section's direction over its length
    // (above 1 once past its end).
    virtual float SectionProgress(const glm::vec3& position) const = 0;
    // The section built after this one, or nullptr for the last one.
    virtual IWorldSection* nextSection() const = 0;
    virtual glm::vec3 endPoint() const = 0;
};

} // namespace korvan
