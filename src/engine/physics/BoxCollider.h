#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A box collider: `size` along the object's axes around `center` (both in
// the object's local space, so the object's scale scales them).
class BoxCollider : public Collider {
public:
    BoxCollider() = default;

    glm::vec3 center() const { return center_; }
    void SetCenter(const glm::vec3& center);
    glm::vec3 size() const { return size_; }
    // Negative components are taken as their magnitude.
    void SetSize(const glm::vec3& size);

    static void RegisterFields(ComponentFields<BoxCollider>& f) {
        Collider::RegisterFields(f);
        f.Field("center", &BoxCollider::center_);
        f.Field("size", &BoxCollider::size_);
    }

protected:
    std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const override;
    glm::vec3 ShapeCenter() const override { return center_; }

private:
    glm::vec3 center_{0.0f};
    glm::vec3 size_{1.0f};
};

} // namespace engine
