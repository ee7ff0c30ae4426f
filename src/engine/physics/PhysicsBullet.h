#pragma once

// Conversions between the engine's maths and Bullet's, and the tags the
// physics layer puts on Bullet objects. Only the physics sources include it.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine {

class Collider;
class Rigidbody;

namespace physics_detail {

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) {
    return glm::vec3(static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z()));
}
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()),
                     static_cast<float>(q.z()));
}
inline btTransform MakeTransform(const glm::vec3& position, const glm::quat& rotation) {
    return btTransform(ToBt(rotation), ToBt(position));
}

// What a Bullet collision object stands for (its user index); the user
// pointer is then the Collider or the Rigidbody.
enum ObjectKind : int {
    KIND_NONE = 0,
    KIND_COLLIDER = 1,
    KIND_BODY = 2,
};

inline Collider* ColliderOfShape(const btCollisionShape* shape) {
    return shape ? static_cast<Collider*>(shape->getUserPointer()) : nullptr;
}

// The collider behind one part of a Bullet object: a standalone collider's
// own object, or a child (by index) of a body's compound shape.
Collider* ResolveCollider(const btCollisionObject* object, int childIndex);
Rigidbody* BodyOfObject(const btCollisionObject* object);

// World scale of a transform's matrix (signs dropped).
glm::vec3 ScaleOf(const glm::mat4& matrix);
// Rotation of a matrix with its scale removed.
glm::quat RotationOf(const glm::mat4& matrix);

} // namespace physics_detail
} // namespace engine
