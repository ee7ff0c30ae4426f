/*
 * Checks that a spline's world-space queries place its local points through the owning object's
 * transform, and that copies of a template take the points with them. A straight ten-unit line
 * along Z keeps the expected values easy to work out by hand. Moves made while the change checks
 * are on show up in the next query, while later ones wait for RefreshTransform.
 */
#include "engine/EngineTestSupport.h"
#include "engine/scene/Spline.h"

using namespace engine;

namespace {

class SplineTest : public enginetest::EngineFixture {};

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(SplineTest, WorldFormsFollowTheObjectUnlessChecksAreOff) {
    GameObject* go = GameObject::Create("Path");
    go->transform()->SetPosition({0, 0, 100});
    auto* spline = go->AddComponent<Spline>();
    EXPECT_FALSE(spline->isInitialized()) << "no points yet";
    spline->SetInterpolation(SplineInterpolation::Linear);
    spline->SetPoints({{0, 0, 0}, {0, 0, 10}});
    EXPECT_TRUE(spline->isInitialized());
    ExpectNear(spline->InterpolateWorld(0.5f), {0, 0, 105}, 1e-4f);
    // The line runs from z 100 to z 110, so the point at z 102 projects 2 units along its 10,
    // giving 0.2; its offset of 3 in x changes nothing.
    EXPECT_NEAR(spline->GetNearestPointTFWorld({3, 0, 102}), 0.2f, 1e-4f);

    go->transform()->SetPosition({0, 0, 200});
    go->transform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    // A quarter turn about Y carries local +Z to +X, so the midpoint (0, 0, 5) becomes (5, 0, 0)
    // before the position is added.
    ExpectNear(spline->InterpolateWorld(0.5f), {5, 0, 200}, 1e-3f);
    ExpectNear(spline->OrientationWorld(0.5f) * glm::vec3(0, 0, 1), {1, 0, 0}, 1e-4f);

    // With the checks off the path stays where it was placed until asked.
    spline->SetCheckTransformChanges(false);
    go->transform()->SetPosition({0, 0, 300});
    ExpectNear(spline->InterpolateWorld(0.5f), {5, 0, 200}, 1e-3f);
    spline->RefreshTransform();
    ExpectNear(spline->InterpolateWorld(0.5f), {5, 0, 300}, 1e-3f);
    // Local forms never depend on the placement.
    ExpectNear(spline->Interpolate(0.5f), {0, 0, 5}, 1e-5f);
    EXPECT_NEAR(spline->length(), 10.0f, 1e-4f);
}

TEST_F(SplineTest, TemplatesCarryTheirPointsIntoCopies) {
    GameObject* original = GameObject::CreateTemplate("Rail");
    auto* spline = original->AddComponent<Spline>();
    spline->SetPoints({{0, 0, 0}, {0, 1, 5}, {0, 0, 10}});
    spline->SetClosed(false);
    GameObject* copy = Instantiate(original, {7, 0, 0}, glm::quat(1, 0, 0, 0));
    auto* copied = copy->GetComponent<Spline>();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->isInitialized());
    EXPECT_EQ(copied->points().size(), 3u);
    EXPECT_NEAR(copied->length(), spline->path().Length(), 1e-5f);
    ExpectNear(copied->InterpolateWorld(0.0f), {7, 0, 0}, 1e-4f);
}

} // namespace
