#pragma once

namespace engine {
class Transform;
}

namespace korvan {

// The look-at constraint that turns a head toward a target, as the
// rider's look-at scan sees it. The constraint component implements it.
class ILookAtConstraint {
public:
    virtual ~ILookAtConstraint() = default;

    virtual void SetTarget(engine::Transform* target) = 0;
    virtual void ClearTarget() = 0;
};

} // namespace korvan
