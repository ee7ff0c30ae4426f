#pragma once

#include <glm/vec3.hpp>

namespace korvan {

// One piece of a destructible: bursts when the destructible breaks.
class IDestructiblePart {
public:
    virtual ~IDestructiblePart() = default;
    virtual void Destruct(const glm::vec3& force) = 0;
};

} // namespace korvan
