#pragma once

#include <glm/vec3.hpp>

#include <cstddef>
#include <vector>

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// One point of a contact between two colliders, seen from one of them.
struct ContactPoint {
    // World position of the contact.
    glm::vec3 point{0.0f};
    // Points from the other collider towards this one.
    glm::vec3 normal{0.0f};
    // Distance between the surfaces; negative while they overlap.
    float separation = 0.0f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// A collision contact as the hooks OnCollisionEnter, OnCollisionStay and
// OnCollisionExit receive it: everything is seen from the receiving object,
// the fields name the other side.
struct Collision {
    // The other side's collider, its rigid body (or nullptr), the collider's
    // object, and the transform of the rigid body (the collider's without one).
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    // The other side's velocity minus this side's velocity at the contact,
    // taken before the physics step that resolved it.
    glm::vec3 relativeVelocity{0.0f};
    // Total impulse the solver applied to resolve the contact in the last
    // step (on this side).
    glm::vec3 impulse{0.0f};
    // The contact points (none in OnCollisionExit).
    std::vector<ContactPoint> contacts;

    size_t contactCount() const { return contacts.size(); }
    const ContactPoint& GetContact(size_t index) const { return contacts.at(index); }
};

} // namespace engine
