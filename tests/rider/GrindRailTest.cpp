#include "RiderTestSupport.h"

#include "rider/GrindRail.h"
#include "rider/Korvan.h"

using namespace ridertest;
using korvan::GrindRail;
using korvan::IGrindRail;
using korvan::KorvanTrick;

namespace {

class GrindRailTest : public RiderFixture {
protected:
    void SetUp() override
    {
        RiderFixture::SetUp();
        rider = MakeRider({0.0f, -5.0f, -30.0f}, false);
        rider.controller->grindTricks.railLeft = KorvanTrick::GrindRailLeft;
        rider.controller->grindTricks.railRight = KorvanTrick::GrindRailRight;
        korvanObject = rider.root->AddComponent<korvan::Korvan>();
        engine::GameObject* go = engine::GameObject::Create("Rail");
        auto* spline = go->AddComponent<engine::Spline>();
        spline->SetInterpolation(engine::SplineInterpolation::Linear);
        spline->SetPoints({{0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 20.0f}});
        rail = go->AddComponent<GrindRail>();
        Run(2);
    }

    void TearDown() override
    {
        korvan::Korvan::Instance = nullptr;
        RiderFixture::TearDown();
    }

    GrindRail::Outcome At(const glm::vec3& p, const glm::vec3& forward = {0, 0, 1})
    {
        rider.root->transform()->SetPosition(p);
        rider.root->transform()->SetForward(forward);
        return rail->CheckFrame();
    }

    Rider rider;
    korvan::Korvan* korvanObject = nullptr;
    GrindRail* rail = nullptr;
};

TEST_F(GrindRailTest, SnapLimitIsWidestStraightAboveTheRail)
{
    EXPECT_FLOAT_EQ(GrindRail::SnapLimit({0, 1, 0}, 0.1f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(GrindRail::SnapLimit({1, 0, 0}, 0.1f, 1.0f), 0.1f);
    EXPECT_NEAR(GrindRail::SnapLimit(glm::normalize(glm::vec3(1, 1, 0)), 0.1f, 1.0f), 0.1f + 0.9f * 0.70710678f, 1e-6f);
    EXPECT_EQ(GrindRail::Approach({1, 0, 0}, {0.5f, 0, 0.8f}), IGrindRail::ApproachDirection::Left);
    EXPECT_EQ(GrindRail::Approach({1, 0, 0}, {-0.5f, 0, 0.8f}), IGrindRail::ApproachDirection::Right);
}

TEST_F(GrindRailTest, SnapsAboveWithinMaxBesideWithinMinNeverBelowTheCutoff)
{
    ASSERT_EQ(rail->target, korvanObject);
    const auto& g = config->grindSettings;
    ASSERT_FLOAT_EQ(g.minSnapDistance, 0.1f);
    ASSERT_FLOAT_EQ(g.maxSnapDistance, 1.0f);
    // Beside the rail at its own height: only within the minimum.
    EXPECT_NE(At({0.3f, 1.0f, 5.0f}), GrindRail::Outcome::Snapped);
    // Below the cutoff, however near.
    EXPECT_NE(At({0.0f, 1.0f - g.snapBelowCutoff - 0.05f, 5.0f}), GrindRail::Outcome::Snapped);
    // Out of the rail's window along z.
    EXPECT_EQ(At({0.0f, 1.5f, 20.0f - g.endZone + 0.1f}), GrindRail::Outcome::OutOfPlay);
    EXPECT_EQ(At({0.0f, 1.5f, -g.assistRange - 0.1f}), GrindRail::Outcome::OutOfPlay);
    EXPECT_FALSE(rider.controller->isGrinding());
    // Straight above within the maximum: snaps, approaching from the left
    // when facing the rail's right side.
    EXPECT_EQ(At({0.0f, 1.9f, 5.0f}, glm::normalize(glm::vec3(0.3f, 0.0f, 1.0f))), GrindRail::Outcome::Snapped);
    EXPECT_TRUE(rider.controller->isGrinding());
    ASSERT_FALSE(rider.tricks->requests.empty());
    EXPECT_EQ(rider.tricks->requests.back(), KorvanTrick::GrindRailLeft);
    // While grinding the rail is out of play.
    EXPECT_EQ(rail->CheckFrame(), GrindRail::Outcome::OutOfPlay);
}

TEST_F(GrindRailTest, BesideWithinTheMinimumSnapsFromTheRight)
{
    EXPECT_EQ(At({0.08f, 1.0f, 5.0f}, glm::normalize(glm::vec3(-0.3f, 0.0f, 1.0f))), GrindRail::Outcome::Snapped);
    EXPECT_EQ(rider.tricks->requests.back(), KorvanTrick::GrindRailRight);
}

TEST_F(GrindRailTest, AirAssistOnlyInTheAirAndWithinRange)
{
    // Grounded near the rail: no assist.
    EXPECT_EQ(At({1.5f, 1.0f, 5.0f}), GrindRail::Outcome::Watching);
    EXPECT_FALSE(rider.controller->isDirectionAssistContext(rail));
    rider.controller->Unground();
    // In the air, heading for the rail's side: assisted toward a point ahead.
    rider.controller->velocity = {-1.0f, 0.0f, 10.0f};
    EXPECT_EQ(At({1.5f, 1.4f, 5.0f}), GrindRail::Outcome::Assisting);
    EXPECT_TRUE(rider.controller->isDirectionAssistContext(rail));
    ASSERT_TRUE(rider.controller->directionAssist.has_value());
    EXPECT_LT(rider.controller->directionAssist->x, 0.0f);
    EXPECT_NEAR(rider.controller->directionAssistStrength, 1.0f - glm::distance(glm::vec3(1.5f, 1.4f, 5.0f), glm::vec3(0, 1, 5)) / config->grindSettings.assistRange, 1e-4f);
    // Out of range: the rail's assist is cleared.
    EXPECT_EQ(At({4.5f, 1.4f, 5.0f}), GrindRail::Outcome::Watching);
    EXPECT_FALSE(rider.controller->isDirectionAssistContext(rail));
}

// A pooled section is placed while switched off and its rail switched on
// after: the rail's ends and its snap follow the new place.
TEST_F(GrindRailTest, ARailPlacedWhileSwitchedOffTakesItsNewPlaceWhenSwitchedOn)
{
    engine::GameObject* go = rail->gameObject();
    go->SetActive(false);
    go->transform()->SetPosition({0.0f, 0.0f, 100.0f});
    go->SetActive(true);
    Run(2);
    EXPECT_NEAR(rail->start.z, 100.0f, 1e-4f);
    EXPECT_NEAR(rail->end.z, 120.0f, 1e-4f);
    // The old place is out of play; above the rail at its new place it snaps.
    EXPECT_EQ(At({0.0f, 1.9f, 5.0f}), GrindRail::Outcome::OutOfPlay);
    EXPECT_EQ(At({0.0f, 1.9f, 105.0f}), GrindRail::Outcome::Snapped);
}

} // namespace
