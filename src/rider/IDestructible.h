#pragma once

#include <glm/vec3.hpp>

namespace korvan {

// A prop that breaks apart when a shielded rider hits it. Destructible
// props implement it.
class IDestructible {
public:
    virtual ~IDestructible() = default;
    virtual void Destruct(const glm::vec3& force) = 0;
};

} // namespace korvan
