#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A capsule collider: a cylinder with hemispherical ends, `height` long from
// tip to tip along the local axis `direction` (0 x, 1 y, 2 z), `radius`
// thick, around `center` (local space). A height below twice the radius
// gives a sphere.
class CapsuleCollider : public Collider {
public:
    CapsuleCollider() = default;

    glm::vec3 center() const { return center_; }
    void SetCenter(const glm::vec3& center);
    float radius() const { return radius_; }
    void SetRadius(float radius);
    float height() const { return height_; }
    void SetHeight(float height);
    int direction() const { return direction_; }
    // Values outside 0..2 are refused.
    void SetDirection(int direction);

    static void RegisterFields(ComponentFields<CapsuleCollider>& f) {
        Collider::RegisterFields(f);
        f.Field("center", &CapsuleCollider::center_);
        f.Field("radius", &CapsuleCollider::radius_);
        f.Field("height", &CapsuleCollider::height_);
        f.Field("direction", &CapsuleCollider::direction_);
    }

protected:
    std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const override;
    glm::vec3 ShapeCenter() const override { return center_; }

private:
    glm::vec3 center_{0.0f};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

} // namespace engine
