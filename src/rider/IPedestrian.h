#pragma once

namespace engine {
class Transform;
}

namespace korvan {

// A pedestrian as a crash sees it: the action camera looks at its head.
// Pedestrians implement it.
class IPedestrian {
public:
    virtual ~IPedestrian() = default;
    // The head node, or nullptr.
    virtual engine::Transform* head() const = 0;
};

} // namespace korvan
