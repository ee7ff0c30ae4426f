/*
 * Checks ray, line, shape-cast and overlap queries against small scenes whose answers can be
 * worked out by hand from box positions and sizes. PhysicsQueryTest lays out the same row of boxes
 * along +z before each of its tests, while PhysicsLongBoxTest starts without that row and builds
 * one huge box instead. Queries read the poses last handed to the physics side, so the order of
 * moving an object, syncing and querying decides many of the expected distances. Several tests
 * also change settings held on Physics itself, such as trigger handling, auto sync and the layer
 * matrix, and these affect the calls that follow.
 */
#include <functional>
#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"
#include "engine/physics/MeshCollider.h"

using namespace engine;
using namespace physicstest;

namespace {

// Layer numbers, not masks: a query mask needs them shifted, as in 1 << LAYER_A, while SetLayer,
// Box and IgnoreLayerCollision take the plain number.
constexpr int LAYER_A = 8;
constexpr int LAYER_B = 9;

// Holds the shared row of boxes. Nearest-first order along +z is also the order of creation, so
// one expected list serves both the casts, which sort by distance, and the overlaps, which follow
// creation.
class PhysicsQueryTest : public PhysicsFixture {
protected:
    // Along +z from the origin: a solid box on layer A at z 5, a trigger on
    // layer B at z 10, a solid box on layer B at z 15.
    void SetUp() override {
        PhysicsFixture::SetUp();
        // Sizes are full extents: depth 1 around z 5 puts the near face at z 4.5. The other two
        // near faces are at 9.5 and 14.5, and most distances below are derived from these three
        // numbers.
        solidA = Box("SolidA", {0, 0, 5}, {2, 2, 1}, LAYER_A);
        trigger = Box("Trigger", {0, 0, 10}, {2, 2, 1}, LAYER_B);
        trigger->GetComponent<BoxCollider>()->SetTrigger(true);
        solidB = Box("SolidB", {0, 0, 15}, {2, 2, 1}, LAYER_B);
    }

    // Keeps the order of the hits, so comparing the result with a list checks the order as well as
    // the set. Each hit must carry a collider, because it is dereferenced without a check.
    static std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
        std::vector<std::string> names;
        for (const auto& h : hits) {
            names.push_back(h.collider->gameObject()->name());
        }
        return names;
    }

    GameObject* solidA = nullptr;
    GameObject* trigger = nullptr;
    GameObject* solidB = nullptr;
};

TEST_F(PhysicsQueryTest, RaycastReportsPointNormalDistanceAndCollider) {
    RaycastHit hit;
    // The direction has length 2 on purpose: the distance must still come out as 4.5 world units,
    // not 2.25 multiples of the direction.
    ASSERT_TRUE(Physics::Raycast({0, 0.3f, 0}, {0, 0, 2}, hit));
    EXPECT_EQ(hit.collider->gameObject(), solidA);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.point.y, 0.3f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    EXPECT_EQ(hit.transform(), solidA->transform());
    EXPECT_EQ(hit.rigidbody(), nullptr);
    // The limit ends the ray at z 4.4, just 0.1 short of the near face.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 4.4f));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit)) << "no direction, no hit";
    // Everything lies at positive z, so a ray the other way must not report boxes behind its
    // start.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, hit));
}

TEST_F(PhysicsQueryTest, MasksAndTriggersFilterEveryQuery) {
    const int maskA = 1 << LAYER_A;
    const int maskB = 1 << LAYER_B;
    struct Case {
        int mask;
        QueryTriggerInteraction triggers;
        bool globalTriggers;
        std::vector<std::string> expected;
    };
    // The first four rows hold the mask open and vary the triggers: UseGlobal follows the global
    // flag, whereas Ignore and Collide override it, which is why each of them is paired with the
    // opposite flag value. The remaining rows narrow the mask, down to 0, which matches no layer.
    const std::vector<Case> cases = {
        {Physics::ALL_LAYERS, QueryTriggerInteraction::UseGlobal, true, {"SolidA", "Trigger", "SolidB"}},
        {Physics::ALL_LAYERS, QueryTriggerInteraction::UseGlobal, false, {"SolidA", "SolidB"}},
        {Physics::ALL_LAYERS, QueryTriggerInteraction::Ignore, true, {"SolidA", "SolidB"}},
        {Physics::ALL_LAYERS, QueryTriggerInteraction::Collide, false, {"SolidA", "Trigger", "SolidB"}},
        {maskB, QueryTriggerInteraction::Collide, true, {"Trigger", "SolidB"}},
        {maskB, QueryTriggerInteraction::Ignore, true, {"SolidB"}},
        {maskA, QueryTriggerInteraction::Collide, true, {"SolidA"}},
        {0, QueryTriggerInteraction::Collide, true, {}},
    };
    const glm::vec3 origin(0, 0, 0);
    const glm::vec3 forward(0, 0, 1);
    for (const Case& c : cases) {
        // This is a setting of Physics as a whole, not an argument, so it has to be set again for
        // each case before the first query runs.
        Physics::queriesHitTriggers = c.globalTriggers;
        const std::string what = "mask " + std::to_string(c.mask) + " triggers " +
                                 std::to_string(static_cast<int>(c.triggers)) + " global " +
                                 std::to_string(c.globalTriggers);
        EXPECT_EQ(Names(Physics::RaycastAll(origin, forward, 100, c.mask, c.triggers)), c.expected) << "ray " << what;
        // Shape casts start at z -2 so that the shape is clear of SolidA at the start; a starting
        // overlap follows other rules, checked in ShapeCastsReportDistanceAndStartingOverlaps.
        EXPECT_EQ(Names(Physics::SphereCastAll({0, 0, -2}, 0.4f, forward, 100, c.mask, c.triggers)), c.expected)
            << "sphere " << what;
        EXPECT_EQ(Names(Physics::CapsuleCastAll({0, -0.5f, -2}, {0, 0.5f, -2}, 0.3f, forward, 100, c.mask, c.triggers)),
                  c.expected)
            << "capsule " << what;
        EXPECT_EQ(Names(Physics::BoxCastAll({0, 0, -2}, {0.3f, 0.3f, 0.3f}, forward, glm::quat(1, 0, 0, 0), 100,
                                            c.mask, c.triggers)),
                  c.expected)
            << "box " << what;
        // The single-hit forms find the nearest of the same set.
        const std::string nearest = c.expected.empty() ? "" : c.expected.front();
        // Takes the hit by reference for a reason: the query that fills it is another argument of
        // the same call, and arguments may be evaluated in either order. The reference is read
        // only in the body, after the query has finished; a copy could be made too early. On a
        // miss the collider is not touched.
        auto nameOf = [](bool found, const RaycastHit& h) {
            return found ? h.collider->gameObject()->name() : std::string();
        };
        RaycastHit hit;
        EXPECT_EQ(nameOf(Physics::Raycast(origin, forward, hit, 100, c.mask, c.triggers), hit), nearest)
            << "ray " << what;
        EXPECT_EQ(nameOf(Physics::Linecast(origin, {0, 0, 100}, hit, c.mask, c.triggers), hit), nearest)
            << "line " << what;
        EXPECT_EQ(nameOf(Physics::SphereCast({0, 0, -2}, 0.4f, forward, hit, 100, c.mask, c.triggers), hit), nearest)
            << "sphere " << what;
        EXPECT_EQ(nameOf(Physics::CapsuleCast({0, -0.5f, -2}, {0, 0.5f, -2}, 0.3f, forward, hit, 100, c.mask,
                                              c.triggers),
                         hit),
                  nearest)
            << "capsule " << what;
        EXPECT_EQ(nameOf(Physics::BoxCast({0, 0, -2}, {0.3f, 0.3f, 0.3f}, forward, hit, glm::quat(1, 0, 0, 0), 100,
                                          c.mask, c.triggers),
                         hit),
                  nearest)
            << "box " << what;
        // The non-allocating forms fill the same hits in the same order.
        std::array<RaycastHit, 8> buffer{};
        // Copies only the first count entries. The buffer is reused by the four calls below
        // without being cleared, so anything past count may be left from an earlier shape. Eight
        // slots are ample for three colliders.
        auto filled = [&](int count) {
            return Names(std::vector<RaycastHit>(buffer.begin(), buffer.begin() + count));
        };
        EXPECT_EQ(filled(Physics::RaycastNonAlloc(origin, forward, buffer, 100, c.mask, c.triggers)), c.expected)
            << "ray buffer " << what;
        EXPECT_EQ(filled(Physics::SphereCastNonAlloc({0, 0, -2}, 0.4f, forward, buffer, 100, c.mask, c.triggers)),
                  c.expected)
            << "sphere buffer " << what;
        EXPECT_EQ(filled(Physics::CapsuleCastNonAlloc({0, -0.5f, -2}, {0, 0.5f, -2}, 0.3f, forward, buffer, 100,
                                                      c.mask, c.triggers)),
                  c.expected)
            << "capsule buffer " << what;
        EXPECT_EQ(filled(Physics::BoxCastNonAlloc({0, 0, -2}, {0.3f, 0.3f, 0.3f}, forward, buffer,
                                                  glm::quat(1, 0, 0, 0), 100, c.mask, c.triggers)),
                  c.expected)
            << "box buffer " << what;
        // Every collider overlaps a sphere of radius 20 at z 10.
        std::vector<std::string> overlapped;
        // The sphere spans z -10 to 30, so the mask and the trigger rule alone decide what is left
        // out.
        for (Collider* col : Physics::OverlapSphere({0, 0, 10}, 20, c.mask, c.triggers)) {
            overlapped.push_back(col->gameObject()->name());
        }
        EXPECT_EQ(overlapped, c.expected) << "overlap " << what;
        std::array<Collider*, 8> colliders{};
        const int count = Physics::OverlapSphereNonAlloc({0, 0, 10}, 20, colliders, c.mask, c.triggers);
        overlapped.clear();
        for (int i = 0; i < count; ++i) {
            overlapped.push_back(colliders[static_cast<size_t>(i)]->gameObject()->name());
        }
        EXPECT_EQ(overlapped, c.expected) << "overlap buffer " << what;
        // Only the trigger lies around z 10.
        const bool triggerSeen = std::find(c.expected.begin(), c.expected.end(), "Trigger") != c.expected.end();
        // The probe spans z 9.5 to 10.5, while SolidA ends at 5.5 and SolidB begins at 14.5, so
        // the answer depends only on whether this case lets the trigger through.
        EXPECT_EQ(Physics::CheckSphere({0, 0, 10}, 0.5f, c.mask, c.triggers), triggerSeen) << "check " << what;
    }
}

TEST_F(PhysicsQueryTest, NonAllocAndLinecastHonourTheirLimits) {
    std::array<RaycastHit, 2> two{};
    // Three colliders lie on the ray but the buffer holds two: the count stops at the buffer's
    // size, and the nearest two are the ones kept.
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, two, 100, Physics::ALL_LAYERS,
                                       QueryTriggerInteraction::Collide),
              2);
    EXPECT_EQ(two[0].collider->gameObject(), solidA);
    EXPECT_EQ(two[1].collider->gameObject(), trigger);
    std::array<RaycastHit, 10> ten{};
    // With radius 0.5 the sphere touches the boxes after travelling 4, 9 and 14 units, so a limit
    // of 12 leaves out the third. The limit applies to the travel of the centre, not to the
    // position of the contact point.
    EXPECT_EQ(Physics::SphereCastNonAlloc({0, 0, 0}, 0.5f, {0, 0, 1}, ten, 12.0f), 2) << "the cast stops at 12";
    std::span<RaycastHit> none;
    // An empty buffer is legal input and gives 0, even though the ray does cross colliders.
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, none), 0);

    RaycastHit hit;
    EXPECT_TRUE(Physics::Linecast({0, 0, 12}, {0, 0, 20}, hit));
    EXPECT_EQ(hit.collider->gameObject(), solidB);
    // Distance counts from the start of the line: 14.5 - 12 = 2.5.
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
    // The line ends at z 4, before the face at 4.5; the end point is a hard limit. The next line
    // has no length, hence no direction, and finds nothing.
    EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 4}));
    EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 0}));
}

TEST_F(PhysicsQueryTest, ShapeCastsReportDistanceAndStartingOverlaps) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->gameObject(), solidA);
    // Distance is how far the shape travels, 4.5 - 0.5 = 4, while the point lies on the surface
    // that was hit, at z 4.5.
    EXPECT_NEAR(hit.distance, 4.0f, 0.01f);
    EXPECT_NEAR(hit.point.z, 4.5f, 0.01f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 0.01f);
    // The box is given by half extents, so it reaches 0.5 ahead of its centre and travels 4 units;
    // read as full sizes it would reach 0.25 and travel 4.25.
    ASSERT_TRUE(Physics::BoxCast({0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 4.0f, 0.01f);
    ASSERT_TRUE(Physics::CapsuleCast({0, -0.5f, 0}, {0, 0.5f, 0}, 0.25f, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 4.25f, 0.01f);

    // Starting inside SolidA: the single cast skips it, the full cast
    // reports it first with distance 0 and point zero.
    ASSERT_TRUE(Physics::SphereCast({0, 0, 5}, 0.5f, {0, 0, 1}, hit, 100, Physics::ALL_LAYERS,
                                    QueryTriggerInteraction::Ignore));
    // Triggers are ignored here, so the next candidate after the skipped SolidA is SolidB rather
    // than the trigger between them.
    EXPECT_EQ(hit.collider->gameObject(), solidB);
    const auto all = Physics::SphereCastAll({0, 0, 5}, 0.5f, {0, 0, 1}, 100, Physics::ALL_LAYERS,
                                            QueryTriggerInteraction::Ignore);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider->gameObject(), solidA);
    EXPECT_EQ(all[0].distance, 0.0f);
    EXPECT_EQ(all[0].point, glm::vec3(0.0f));
    // A starting overlap has no real surface normal to offer, so it reports the reverse of the
    // cast direction. Code using the hits of a full cast must look for distance 0 before relying
    // on the point.
    EXPECT_EQ(all[0].normal, glm::vec3(0, 0, -1));
    EXPECT_EQ(all[1].collider->gameObject(), solidB);
}

TEST_F(PhysicsQueryTest, OverlapFollowsTheShapeNotItsBounds) {
    GameObject* turned = Box("Turned", {0, 0, 30}, {2, 2, 2});
    turned->transform()->SetRotation(glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0)));
    // The turned box reaches 1.414 along x; its bounding box would reach the
    // sphere at (1.2, 0, 31.2), the box itself does not.
    EXPECT_FALSE(Physics::CheckSphere({1.2f, 0, 31.2f}, 0.3f));
    // Here the centre itself is inside the corner that points along x, as 1.3 is less than 1.414.
    EXPECT_TRUE(Physics::CheckSphere({1.3f, 0, 30}, 0.3f));
    std::array<Collider*, 1> one{};
    // Four colliders touch this sphere, including the turned box, whose near corner is at about z
    // 28.6. Only one fits, and the count reports what was written, not what was found.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 10}, 20, one), 1);
    EXPECT_EQ(one[0]->gameObject(), solidA) << "the first in creation order";
}

TEST_F(PhysicsQueryTest, CompoundChildrenAndMeshTrianglesAreNamed) {
    GameObject* car = GameObject::Create("Car");
    car->transform()->SetPosition({20, 0, 0});
    // One body on the parent serves both child colliders. Being kinematic, it holds its place, so
    // the positions below stay exact.
    car->AddComponent<Rigidbody>()->SetKinematic(true);
    GameObject* left = Box("Left", {0, 0, 0}, {1, 1, 1});
    left->transform()->SetParent(car->transform(), false);
    left->transform()->SetLocalPosition({-1, 0, 0});
    GameObject* right = Box("Right", {0, 0, 0}, {1, 1, 1});
    right->transform()->SetParent(car->transform(), false);
    right->transform()->SetLocalPosition({1, 0, 0});
    // The children were moved after their colliders had been created, so the new places are pushed
    // through before the first ray.
    Physics::SyncTransforms();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({19, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject(), left);
    // The hit names the child that owns the collider but the body of the parent: collider and
    // rigidbody may sit on different objects.
    EXPECT_EQ(hit.rigidbody(), car->GetComponent<Rigidbody>());
    ASSERT_TRUE(Physics::Raycast({21, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject(), right);
    EXPECT_EQ(Names(Physics::RaycastAll({17, 0, 0}, {1, 0, 0}, 10)), (std::vector<std::string>{"Left", "Right"}));

    // A floor of two triangles.
    GameObject* floor = GameObject::Create("Floor");
    floor->transform()->SetPosition({0, -10, 0});
    // Both triangles are wound so that their normals point up, towards the rays. They share the
    // diagonal x = z: the first covers the side where x is greater than z, the second the other
    // side.
    floor->AddComponent<MeshCollider>()->SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}},
                                                 {0, 2, 1, 0, 3, 2});
    ASSERT_TRUE(Physics::Raycast({3, -5, -1}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject(), floor);
    // The index counts triangles, not entries of the index list. The point (3, -1) has x greater
    // than z, so it falls in triangle 0; (-3, 1) falls in triangle 1.
    EXPECT_EQ(hit.triangleIndex, 0);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    ASSERT_TRUE(Physics::Raycast({-3, -5, 1}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.triangleIndex, 1);
    // Bad indices are dropped, not read.
    GameObject* broken = GameObject::Create("Broken");
    broken->AddComponent<MeshCollider>()->SetMesh({{0, 0, 0}}, {0, 7, 9});
    // The limit of 2 ends the ray at y -1, far above the floor at y -10, so only the broken mesh
    // could have been hit.
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, -1, 0}, hit, 2));
}

TEST_F(PhysicsQueryTest, QueriesSeeObjectsMovedThisFrame) {
    solidA->transform()->SetPosition({0, 0, 3});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f) << "the first query of a frame syncs";
    solidA->transform()->SetPosition({0, 0, 4});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    // The box is at z 4 by now, but the query still sees the face at 2.5 from the earlier sync.
    // Code that moves an object after a query in the same frame must sync by itself or turn on
    // autoSyncTransforms.
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f) << "later moves wait for a sync";
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 3.5f, 1e-4f);
    // From here on queries pick up changes without an explicit sync, including the scale change
    // below.
    Physics::autoSyncTransforms = true;
    solidA->transform()->SetPosition({0, 0, 2});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
    // A scaled object scales its collider.
    solidA->transform()->SetLocalScale({1, 1, 3});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    // Scaling z by 3 makes the box 3 deep around z 2, so its near face moves to 2 - 1.5 = 0.5.
    EXPECT_NEAR(hit.distance, 0.5f, 1e-4f);
}

// The sync looks only at what moved: a collider moved by an ancestor, by
// itself, or again after another query read part of its chain is found where
// it went; what did not move stays.
TEST_F(PhysicsQueryTest, ASyncFindsWhatMovedThroughItsAncestorsAndLeavesTheRest) {
    GameObject* root = GameObject::Create("Root");
    GameObject* middle = GameObject::Create("Middle");
    middle->transform()->SetParent(root->transform());
    GameObject* leaf = Box("Leaf", {10, 0, 5}, glm::vec3(1.0f));
    leaf->transform()->SetParent(middle->transform());
    GameObject* still = Box("Still", {-10, 0, 5}, glm::vec3(1.0f));
    Physics::SyncTransforms();
    // Syncs before each ray, so the result shows what the sync picked up. A miss gives -1, which
    // no real distance can equal. The rays at x 10 and x -10 pass well clear of the boxes from
    // SetUp.
    auto distanceAlongZ = [](float x) {
        RaycastHit hit;
        Physics::SyncTransforms();
        return Physics::Raycast({x, 0, 0}, {0, 0, 1}, hit) ? hit.distance : -1.0f;
    };
    ASSERT_NEAR(distanceAlongZ(10), 4.5f, 1e-4f);

    struct Move {
        const char* what;
        std::function<void()> move;
        float leafZ;
    };
    // The moves build on each other and must run in this order. The leaf's z is root + middle +
    // leaf: 2 + 0 + 5 = 7, then 2 + 0 + 1 = 3, then 2 + 3 + 1 = 6, and finally 0 + 3 + 1 = 4.
    const Move moves[] = {
        {"the root", [&] { root->transform()->SetPosition({0, 0, 2}); }, 7.0f},
        {"the leaf itself", [&] { leaf->transform()->SetLocalPosition({10, 0, 1}); }, 3.0f},
        {"the middle, after a read of the root",
         [&] {
             (void)root->transform()->position();
             middle->transform()->SetLocalPosition({0, 0, 3});
         },
         6.0f},
        {"the root twice, the leaf read between",
         [&] {
             root->transform()->SetPosition({0, 0, 1});
             (void)leaf->transform()->position();
             // The read in between sees the leaf at 1 + 3 + 1 = 5. The sync must take the last
             // position, 4, so reading a transform must not hide a later move from it.
             root->transform()->SetPosition({0, 0, 0});
         },
         4.0f},
    };
    for (const Move& m : moves) {
        m.move();
        EXPECT_NEAR(distanceAlongZ(10), m.leafZ - 0.5f, 1e-4f) << m.what;
        EXPECT_NEAR(distanceAlongZ(-10), 4.5f, 1e-4f) << "the still box, after " << m.what;
    }
    // A layer change is seen too.
    leaf->SetLayer(5);
    RaycastHit hit;
    Physics::SyncTransforms();
    // The mask admits every layer except 5. The leaf is still in the ray's way at z 4, so a miss
    // proves that the new layer has reached the collider.
    EXPECT_FALSE(Physics::Raycast({10, 0, 0}, {0, 0, 1}, hit, 100.0f, ~(1 << 5)));
    EXPECT_TRUE(still->activeInHierarchy());
}

TEST_F(PhysicsQueryTest, DisabledCollidersAndSleepingDetectionAreNotHit) {
    solidA->GetComponent<BoxCollider>()->SetEnabled(false);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, Physics::ALL_LAYERS, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject(), solidB);
    auto* rb = solidB->AddComponent<Rigidbody>();
    rb->SetKinematic(true);
    // Takes SolidB out of queries although its collider stays enabled and its object active.
    // SolidA is already disabled and triggers are ignored, so nothing is left to hit.
    rb->SetDetectCollisions(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, Physics::ALL_LAYERS, QueryTriggerInteraction::Ignore));
    solidB->SetActive(false);
    // Turning detection on while the object is inactive must not put the collider back early: it
    // needs both, and becomes visible only with the SetActive(true) below.
    rb->SetDetectCollisions(true);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, Physics::ALL_LAYERS, QueryTriggerInteraction::Ignore));
    solidB->SetActive(true);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, Physics::ALL_LAYERS, QueryTriggerInteraction::Ignore));
}

TEST_F(PhysicsQueryTest, LayerMatrixAndIgnoredPairsLetBodiesThrough) {
    constexpr int FALLING = 10;
    GameObject* floorA = Box("FloorA", {0, -20, 50}, {20, 1, 20}, LAYER_A);
    GameObject* floorB = Box("FloorB", {0, -30, 50}, {20, 1, 20}, LAYER_B);
    Rigidbody* ball = BodySphere("Ball", {0, -15, 50});
    ball->gameObject()->SetLayer(FALLING);
    Physics::IgnoreLayerCollision(FALLING, LAYER_A);
    // Asked with the layers swapped, since the matrix is symmetric: ignoring (10, 8) also ignores
    // (8, 10).
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(LAYER_A, FALLING));
    EXPECT_EQ(Physics::GetLayerCollisionMask(FALLING) & (1 << LAYER_A), 0);
    RunSeconds(2.0f);
    // FloorB is 1 thick around y -30, so its top is at -29.5 and a ball of radius 0.5 rests at
    // -29. Had it stopped on FloorA it would be at -19.
    EXPECT_NEAR(ball->transform()->position().y, -29.0f, 0.05f) << "through A, resting on B";

    // Ignoring the pair instead: through B to the ground below.
    Ground(-40.0f, {0, 0, 50});
    // The ball is already resting on FloorB, so ignoring the pair has to end a live contact and
    // set the ball falling again, not just filter new ones.
    Physics::IgnoreCollision(ball->GetComponent<Collider>(), floorB->GetComponent<Collider>());
    EXPECT_TRUE(Physics::GetIgnoreCollision(floorB->GetComponent<Collider>(), ball->GetComponent<Collider>()));
    RunSeconds(2.0f);
    EXPECT_NEAR(ball->transform()->position().y, -39.5f, 0.05f);
    (void)floorA;

    // The setting ends with the collider.
    Object::Destroy(floorB);
    // Destroy takes effect at the end of a frame, so one frame runs before the check that the
    // ball's own collider has survived the loss of its ignored partner.
    Run(1);
    EXPECT_TRUE(ball->GetComponent<Collider>()->isRegistered());
}

TEST_F(PhysicsQueryTest, NonFiniteInputFindsNothingAndHarmsNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({nan, 0, 0}, {0, 0, 1}, hit));
    // One bad component is enough to reject a query, even when the rest of the direction is
    // usable.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, nan, 1}, hit));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, nan));
    EXPECT_TRUE(Physics::SphereCastAll({0, 0, nan}, 0.5f, {0, 0, 1}).empty());
    EXPECT_TRUE(Physics::OverlapSphere({nan, 0, 0}, 3.0f).empty());
    // A collider whose object goes to NaN keeps its last place, with an error.
    solidA->transform()->SetPosition({nan, 0, 5});
    // The bad position is noticed at the sync, not when it is set, so the error can be checked
    // only after this call.
    Physics::SyncTransforms();
    EXPECT_TRUE(ErrorMentions("not finite"));
    solidA->transform()->SetPosition({0, 0, 5});
    Physics::SyncTransforms();
    // Once the position is finite again the collider must follow its object as before; a single
    // NaN must not shut it out for good.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->gameObject(), solidA);
    Run(2);
    // A step of no finite length is not taken.
    Rigidbody* ball = BodySphere("Ball", {0, 5, 0});
    PhysicsWorld* world = PhysicsWorld::All().front();
    // The count is taken after Run(2), so that only the direct Step calls below could change it.
    const uint64_t steps = world->stepCount();
    for (float dt : {std::numeric_limits<float>::infinity(), nan, -1.0f, 0.0f}) {
        world->Step(dt);
    }
    EXPECT_EQ(world->stepCount(), steps);
    // Exact equality is meant: a refused step leaves the pose untouched, whereas even one short
    // step of falling would change it.
    EXPECT_EQ(ball->transform()->position(), glm::vec3(0, 5, 0));
}

} // namespace

namespace {

// Derives straight from PhysicsFixture, so the row of boxes built by PhysicsQueryTest is absent;
// it would stand inside the street.
class PhysicsLongBoxTest : public PhysicsFixture {};

// A whole street is one long, thin box: rays down onto it, anywhere along it,
// land on its top face exactly, as they do on a small box.
TEST_F(PhysicsLongBoxTest, RaysLandOnTheTopOfAVeryLongBox) {
    // Spans x -6 to 6, y -1 to 0 and z 0 to 1000, so the top face is at y 0 and a ray from y 3
    // must travel exactly 3.
    Box("Street", {0, -0.5f, 500}, {12, 1, 1000});
    Box("Pillar", {40, 0, 0}, {1, 1, 1});
    // The samples include z 0, right on the end edge, and points far from the centre at z 500,
    // where an error that grows with the box's length would show.
    for (float z : {0.0f, 3.7f, 250.0f, 499.0f, 777.7f, 999.0f}) {
        for (float x : {-5.5f, 0.0f, 2.25f}) {
            RaycastHit hit;
            ASSERT_TRUE(Physics::Raycast({x, 3.0f, z}, {0, -1, 0}, hit, 10.0f)) << x << ", " << z;
            EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f) << x << ", " << z;
            EXPECT_NEAR(hit.distance, 3.0f, 1e-3f) << x << ", " << z;
            EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f) << x << ", " << z;
        }
    }
    // Along the street, a ray from its start meets its far end face.
    RaycastHit hit;
    // Starts 100 units beyond the end at z 1000 and looks back along -z, hence the limit of 200
    // and a normal that faces +z.
    ASSERT_TRUE(Physics::Raycast({0, -0.5f, 1100}, {0, 0, -1}, hit, 200.0f));
    EXPECT_NEAR(hit.point.z, 1000.0f, 1e-2f);
    EXPECT_NEAR(hit.normal.z, 1.0f, 1e-4f);
    // Turned and tilted, the same: a street bending away up a slope.
    GameObject* bend = Box("Bend", {300, 0, 0}, {10, 1, 800}, 0);
    // The right-hand turn applies first: the box is tilted by 5 degrees about x, then swung by 30
    // degrees about y. Its own z axis then climbs, by about 34 units at s 395.
    bend->transform()->SetRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)) *
                                   glm::angleAxis(glm::radians(-5.0f), glm::vec3(1, 0, 0)));
    Physics::SyncTransforms();
    const glm::vec3 along = bend->transform()->rotation() * glm::vec3(0, 0, 1);
    const glm::vec3 up = bend->transform()->rotation() * glm::vec3(0, 1, 0);
    for (float s : {-390.0f, -120.0f, 0.0f, 333.0f, 395.0f}) {
        // Steps s along the box's own axis and half its thickness up, which gives a point on the
        // top face. All samples stay within the half length of 400.
        const glm::vec3 top = glm::vec3(300, 0, 0) + along * s + up * 0.5f;
        // Fired along the box's own normal from 2 units above, so the ray should land on the very
        // point it was aimed at, however the box is turned.
        ASSERT_TRUE(Physics::Raycast(top + up * 2.0f, -up, hit, 10.0f)) << s;
        EXPECT_NEAR(glm::distance(hit.point, top), 0.0f, 1e-2f) << s;
        EXPECT_NEAR(glm::dot(hit.normal, up), 1.0f, 1e-4f) << s;
    }
    // Starting inside a box, a ray does not meet it; running along a face, it does.
    EXPECT_FALSE(Physics::Raycast({0, -0.5f, 10}, {0, 0, 1}, hit, 5.0f));
    // The pillar's top is at y 0.5, so this ray lies exactly in that plane and meets the near edge
    // at z -0.5, after 2.5 units.
    ASSERT_TRUE(Physics::Raycast({40, 0.5f, -3}, {0, 0, 1}, hit, 5.0f));
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
}

} // namespace
