#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A sphere collider of `radius` around `center` (local space); the radius is
// scaled by the largest component of the object's scale.
class SphereCollider : public Collider {
public:
    SphereCollider() = default;

    glm::vec3 center() const { return center_; }
    void SetCenter(const glm::vec3& center);
    float radius() const { return radius_; }
    // Negative values are taken as their magnitude.
    void SetRadius(float radius);

    static void RegisterFields(ComponentFields<SphereCollider>& f) {
        Collider::RegisterFields(f);
        f.Field("center", &SphereCollider::center_);
        f.Field("radius", &SphereCollider::radius_);
    }

protected:
    std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const override;
    glm::vec3 ShapeCenter() const override { return center_; }

private:
    glm::vec3 center_{0.0f};
    float radius_ = 0.5f;
};

} // namespace engine
