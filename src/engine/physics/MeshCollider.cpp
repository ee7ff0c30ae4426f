/*
 * Turns a shared triangle mesh into a Bullet shape: a convex hull of the vertices, or a triangle
 * mesh that owns its arrays. The setters replace the mesh or the mode and make the collider
 * refresh itself, and CreateShape then reads both. A missing or unusable mesh gives an empty shape
 * rather than a null pointer.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/physics/PhysicsBullet.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

namespace {

// The triangle arrays a concave shape reads, owned together with it.
struct TriangleStorage {
    // Bullet keeps the raw pointers set here instead of copying the data, so the vectors must not
    // be resized afterwards. Vertices are flat x, y, z scalars: 12 scalars and 6 indices describe
    // 4 vertices and 2 triangles.
    TriangleStorage(std::vector<btScalar> v, std::vector<int> i) : vertices(std::move(v)), indices(std::move(i)) {
        btIndexedMesh mesh;
        mesh.m_numTriangles = static_cast<int>(indices.size() / 3);
        mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
        mesh.m_triangleIndexStride = 3 * sizeof(int);
        mesh.m_numVertices = static_cast<int>(vertices.size() / 3);
        mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
        mesh.m_vertexStride = 3 * sizeof(btScalar);
        mesh.m_indexType = PHY_INTEGER;
        // btScalar is float or double depending on how Bullet is built, and the reader must be
        // told which.
        mesh.m_vertexType = sizeof(btScalar) == sizeof(double) ? PHY_DOUBLE : PHY_FLOAT;
        array.addIndexedMesh(mesh, PHY_INTEGER);
    }
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    btTriangleIndexVertexArray array;
};

// The storage base comes first so that the array is filled before the Bullet base builds its tree
// from it, and outlives that base on destruction.
class OwnedTriangleMeshShape final : private TriangleStorage, public btBvhTriangleMeshShape {
public:
    OwnedTriangleMeshShape(std::vector<btScalar> v, std::vector<int> i)
        : TriangleStorage(std::move(v), std::move(i)), btBvhTriangleMeshShape(&array, true) {}
};

} // namespace

void MeshCollider::SetMesh(std::shared_ptr<const CollisionMesh> mesh) {
    mesh_ = std::move(mesh);
    ShapeChanged();
}

void MeshCollider::SetMesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices) {
    auto mesh = std::make_shared<CollisionMesh>();
    mesh->vertices = std::move(vertices);
    mesh->indices = std::move(indices);
    SetMesh(std::shared_ptr<const CollisionMesh>(std::move(mesh)));
}

void MeshCollider::SetConvex(bool convex) {
    if (convex_ == convex) {
        return;
    }
    convex_ = convex;
    // Convex or not decides whether the shape may join a body.
    if (world() != nullptr) {
        // Leaving and entering again registers the collider with the new CanJoinBody answer.
        OnDisable();
        OnEnable();
    }
}

std::unique_ptr<btCollisionShape> MeshCollider::CreateShape(const glm::vec3& scale) const {
    if (!mesh_ || mesh_->vertices.empty()) {
        return std::make_unique<btEmptyShape>();
    }
    const auto& source = mesh_->vertices;
    if (convex_) {
        auto hull = std::make_unique<btConvexHullShape>();
        for (const glm::vec3& v : source) {
            // Passing false puts off the bounds update, which recalcLocalAabb then does once for
            // all points.
            hull->addPoint(physics_detail::ToBt(v * scale), false);
        }
        hull->recalcLocalAabb();
        return hull;
    }
    std::vector<int> indices;
    indices.reserve(mesh_->indices.size());
    const size_t vertexCount = source.size();
    // Leftover indices that form no whole triangle are skipped: with 7 indices, t takes 0 and 3,
    // and the last index is unused.
    for (size_t t = 0; t + 2 < mesh_->indices.size(); t += 3) {
        const uint32_t a = mesh_->indices[t];
        const uint32_t b = mesh_->indices[t + 1];
        const uint32_t c = mesh_->indices[t + 2];
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount) {
            continue;
        }
        indices.push_back(static_cast<int>(a));
        indices.push_back(static_cast<int>(b));
        indices.push_back(static_cast<int>(c));
    }
    if (indices.empty()) {
        return std::make_unique<btEmptyShape>();
    }
    std::vector<btScalar> vertices;
    vertices.reserve(vertexCount * 3);
    for (const glm::vec3& v : source) {
        // The scale is baked into the vertices, so another scale needs another shape.
        const glm::vec3 s = v * scale;
        vertices.push_back(s.x);
        vertices.push_back(s.y);
        vertices.push_back(s.z);
    }
    return std::make_unique<OwnedTriangleMeshShape>(std::move(vertices), std::move(indices));
}

const bool registeredByName = (ComponentRegistry::Register<MeshCollider>("MeshCollider"), true);

} // namespace engine
