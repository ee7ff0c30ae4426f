#pragma once

#include <span>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;

// The physics settings and queries of the game. Queries search the worlds
// of every loaded scene; they see the world as it stood after the last
// physics step, with the transforms moved by game code since the start of
// the frame (Physics::SyncTransforms brings in later moves at once, and
// autoSyncTransforms does so before every query).
//
// Layer masks select the layers of the colliders a query may hit.
// Directions need not be normalised; a zero direction finds nothing. Hits of
// the casts that return several hits come nearest first.
class Physics {
public:
    static constexpr int ALL_LAYERS = -1;
    static constexpr int IGNORE_RAYCAST_LAYER = 2;
    static constexpr int DEFAULT_RAYCAST_LAYERS = ~(1 << IGNORE_RAYCAST_LAYER);

    // World gravity (default (0, -9.81, 0)).
    static glm::vec3 gravity();
    static void SetGravity(const glm::vec3& gravity);

    // Whether queries report triggers when they pass UseGlobal (default true).
    static bool queriesHitTriggers;
    // Sync moved transforms before every query (default false).
    static bool autoSyncTransforms;
    // Colliders closer than this count as touching for contact reports.
    static float defaultContactOffset;
    // Longest internal step: a fixed step is cut into equal pieces no longer
    // than this (default 1/60 s).
    static float maxSubstepTime;
    // Solver iterations per step (default 10).
    static int defaultSolverIterations;
    // Bodies slower than these for two seconds fall asleep.
    static float sleepLinearThreshold;
    static float sleepAngularThreshold;

    // The 32 × 32 layer collision matrix: whether colliders on the two
    // layers collide (and touch triggers). Both orders are set at once.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    // The layers that collide with a layer, as a mask.
    static int GetLayerCollisionMask(int layer);
    // Back to every layer colliding with every other.
    static void ResetLayerCollisionMatrix();

    // Makes two colliders pass through each other (or collide again).
    // Neither may be nullptr; the setting ends with either collider.
    static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
    static bool GetIgnoreCollision(const Collider* a, const Collider* b);

    // Brings moved transforms into the physics worlds now.
    static void SyncTransforms();

    // Rays.
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance = INFINITE_DISTANCE,
                        int layerMask = DEFAULT_RAYCAST_LAYERS,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                        float maxDistance = INFINITE_DISTANCE, int layerMask = DEFAULT_RAYCAST_LAYERS,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                              float maxDistance = INFINITE_DISTANCE,
                                              int layerMask = DEFAULT_RAYCAST_LAYERS,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Fills `results` with the nearest hits that fit; returns how many.
    static int RaycastNonAlloc(const glm::vec3& origin, const glm::vec3& direction, std::span<RaycastHit> results,
                               float maxDistance = INFINITE_DISTANCE, int layerMask = DEFAULT_RAYCAST_LAYERS,
                               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The segment from start to end.
    static bool Linecast(const glm::vec3& start, const glm::vec3& end, int layerMask = DEFAULT_RAYCAST_LAYERS,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Linecast(const glm::vec3& start, const glm::vec3& end, RaycastHit& hit,
                         int layerMask = DEFAULT_RAYCAST_LAYERS,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Shape casts. The single-hit forms skip colliders the shape overlaps at
    // its start; the forms returning every hit report those with distance 0
    // and point zero.
    static bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                           float maxDistance = INFINITE_DISTANCE, int layerMask = DEFAULT_RAYCAST_LAYERS,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> SphereCastAll(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                                 float maxDistance = INFINITE_DISTANCE,
                                                 int layerMask = DEFAULT_RAYCAST_LAYERS,
                                                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static int SphereCastNonAlloc(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                  std::span<RaycastHit> results, float maxDistance = INFINITE_DISTANCE,
                                  int layerMask = DEFAULT_RAYCAST_LAYERS,
                                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // A capsule between the centres of its end spheres.
    static bool CapsuleCast(const glm::vec3& point1, const glm::vec3& point2, float radius,
                            const glm::vec3& direction, RaycastHit& hit, float maxDistance = INFINITE_DISTANCE,
                            int layerMask = DEFAULT_RAYCAST_LAYERS,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> CapsuleCastAll(const glm::vec3& point1, const glm::vec3& point2, float radius,
                                                  const glm::vec3& direction, float maxDistance = INFINITE_DISTANCE,
                                                  int layerMask = DEFAULT_RAYCAST_LAYERS,
                                                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static int CapsuleCastNonAlloc(const glm::vec3& point1, const glm::vec3& point2, float radius,
                                   const glm::vec3& direction, std::span<RaycastHit> results,
                                   float maxDistance = INFINITE_DISTANCE, int layerMask = DEFAULT_RAYCAST_LAYERS,
                                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // A box of half extents `halfExtents` turned by `orientation`.
    static bool BoxCast(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                        RaycastHit& hit, const glm::quat& orientation = glm::quat(1, 0, 0, 0),
                        float maxDistance = INFINITE_DISTANCE, int layerMask = DEFAULT_RAYCAST_LAYERS,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents,
                                              const glm::vec3& direction,
                                              const glm::quat& orientation = glm::quat(1, 0, 0, 0),
                                              float maxDistance = INFINITE_DISTANCE,
                                              int layerMask = DEFAULT_RAYCAST_LAYERS,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static int BoxCastNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                               std::span<RaycastHit> results, const glm::quat& orientation = glm::quat(1, 0, 0, 0),
                               float maxDistance = INFINITE_DISTANCE, int layerMask = DEFAULT_RAYCAST_LAYERS,
                               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Colliders overlapping a sphere (their shapes, not just their bounds),
    // oldest collider first.
    static std::vector<Collider*> OverlapSphere(const glm::vec3& position, float radius,
                                                int layerMask = ALL_LAYERS,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static int OverlapSphereNonAlloc(const glm::vec3& position, float radius, std::span<Collider*> results,
                                     int layerMask = ALL_LAYERS,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(const glm::vec3& position, float radius, int layerMask = DEFAULT_RAYCAST_LAYERS,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Every setting and the layer matrix back to their defaults (tests).
    static void ResetSettings();

    static constexpr float INFINITE_DISTANCE = 3.4028235e38f;
};

} // namespace engine
