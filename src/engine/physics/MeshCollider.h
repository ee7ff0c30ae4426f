#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

// Triangles for a mesh collider, in the object's local space.
struct CollisionMesh {
    std::vector<glm::vec3> vertices;
    // Three vertex indices per triangle.
    std::vector<uint32_t> indices;
};

// A collider of a triangle mesh. A concave mesh is static scenery (or moves
// with a kinematic body as a follower); with `convex` set the convex hull of
// the vertices is used, which may also form part of a moving body.
// Triangles with an index out of range are dropped.
class MeshCollider : public Collider {
public:
    MeshCollider() = default;

    const std::shared_ptr<const CollisionMesh>& mesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<const CollisionMesh> mesh);
    void SetMesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices);

    bool convex() const { return convex_; }
    void SetConvex(bool convex);

    static void RegisterFields(ComponentFields<MeshCollider>& f) {
        Collider::RegisterFields(f);
        f.Field("convex", &MeshCollider::convex_);
    }

protected:
    std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const override;
    bool CanJoinBody() const override { return convex_; }

private:
    std::shared_ptr<const CollisionMesh> mesh_;
    bool convex_ = false;
};

} // namespace engine
