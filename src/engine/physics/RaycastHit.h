#pragma once

#include <glm/vec3.hpp>

namespace engine {

class Collider;
class Rigidbody;
class Transform;

// One hit of a ray or shape cast.
struct RaycastHit {
    // Where the ray or the swept shape touched the collider (world space).
    // Zero for a shape that already overlapped the collider where the cast
    // started (its distance is 0 and its normal the opposite of the cast
    // direction); only the casts that return every hit report those.
    glm::vec3 point{0.0f};
    // The surface normal at the point, facing the caster.
    glm::vec3 normal{0.0f};
    // From the cast's origin to the point (rays) or the distance the shape
    // travelled before touching (shape casts).
    float distance = 0.0f;
    // The triangle hit on a mesh collider, -1 elsewhere.
    int triangleIndex = -1;
    // The collider hit; valid until the end of the frame at least (the
    // engine destroys objects only at the end of a frame).
    Collider* collider = nullptr;

    // The rigid body the collider is attached to, or nullptr.
    Rigidbody* rigidbody() const;
    // The transform of the collider's object, or nullptr.
    Transform* transform() const;
};

} // namespace engine
