#pragma once

#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include "engine/base/Bounds.h"

namespace engine {

// How Rigidbody::AddForce and its siblings read their vector.
enum class ForceMode {
    // A force (mass × length / time²) acting over the next physics step.
    Force = 0,
    // An instant change of momentum (mass × length / time).
    Impulse = 1,
    // An instant change of velocity, whatever the mass.
    VelocityChange = 2,
    // An acceleration acting over the next physics step, whatever the mass.
    Acceleration = 5,
};

// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction {
    // Physics::queriesHitTriggers decides.
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};

// How a rigid body's object is placed between physics steps.
enum class RigidbodyInterpolation {
    // At the pose of the last step.
    None = 0,
    // Between the poses of the last two steps (one step behind, smooth).
    Interpolate = 1,
    // Ahead of the last step along the body's velocity.
    Extrapolate = 2,
};

// Axes a rigid body may not move or turn along (world axes).
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

// Continuous collision detection of a fast rigid body.
enum class CollisionDetectionMode {
    // Contacts found at the end of each step only.
    Discrete = 0,
    // The body's travel within a step is swept, so it cannot pass through
    // thin geometry (used for thrown limbs and fast debris).
    Continuous = 1,
};

// What a CharacterController::Move touched, as bits.
enum class CollisionFlags : int {
    None = 0,
    Sides = 1,
    Above = 2,
    Below = 4,
};

constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) {
    a = a | b;
    return a;
}
constexpr bool HasFlag(CollisionFlags set, CollisionFlags flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) != 0;
}


} // namespace engine
