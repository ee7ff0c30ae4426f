/*
 * Checks the board side of the rider: the two-segment leg solver, the steering of deck and trucks,
 * the skin setup and the lean animation. The smaller rigs are assembled inactive and switched on
 * once their parts are in place, while the skin tests that need a rider take a complete one from
 * the shared support code. Expected poses are worked out from the rig's own lengths and angles and
 * compared within small tolerances.
 */
#include "BodyTestSupport.h"

#include "rider/BoardRiderAttachment.h"
#include "rider/SkateboardAnimator.h"

using namespace bodytest;

namespace {

class BoardTest : public ridertest::RiderFixture {
protected:
    // A leg: root, hip, knee, foot (the solver), with a slight knee bend.
    korvan::IKController* Leg(const glm::vec3& rootPosition)
    {
        engine::GameObject* root = engine::GameObject::Create("Root");
        // The root stays inactive until the chain and its target are complete, so the solver never
        // starts on a half-built leg.
        root->SetActive(false);
        root->transform()->SetPosition(rootPosition);
        engine::GameObject* hip = engine::GameObject::Create("Hip");
        hip->transform()->SetParent(root->transform(), false);
        hip->transform()->SetLocalPosition({0.0f, 1.0f, 0.0f});
        engine::GameObject* knee = engine::GameObject::Create("Knee");
        knee->transform()->SetParent(hip->transform(), false);
        // The knee sits 0.05 forward and the foot comes back by the same amount, which leaves the
        // foot 0.9 straight below the hip and gives the solver a bend to start from.
        knee->transform()->SetLocalPosition({0.0f, -0.45f, 0.05f});
        engine::GameObject* foot = engine::GameObject::Create("Foot");
        foot->transform()->SetParent(knee->transform(), false);
        foot->transform()->SetLocalPosition({0.0f, -0.45f, -0.05f});
        auto* ik = foot->AddComponent<korvan::IKController>();
        // The target has no parent in the leg, so turning the bones cannot drag it along.
        engine::GameObject* target = engine::GameObject::Create("Target");
        ik->target = target->transform();
        root->SetActive(true);
        return ik;
    }
};

TEST_F(BoardTest, LegSolverReachesTargetsWithinReachAndStretchesBeyond)
{
    korvan::IKController* ik = Leg({1.0f, 0.0f, 2.0f});
    // Each segment is about 0.453 long, so the leg reaches about 0.906 from the hip.
    const float reach = ik->length1 + ik->length2;
    EXPECT_NEAR(ik->length1, std::sqrt(0.45f * 0.45f + 0.05f * 0.05f), 1e-5f);
    const glm::vec3 hip = ik->bone1->position();
    // The distances from the hip are about 0.81, 0.62, 0.54 and 0.22, all within reach. With two
    // equal segments the leg can fold as far as the nearest one asks.
    const glm::vec3 targets[] = {
        hip + glm::vec3(0.0f, -0.8f, 0.1f), hip + glm::vec3(0.3f, -0.5f, 0.2f),
        hip + glm::vec3(-0.2f, -0.3f, -0.4f), hip + glm::vec3(0.0f, -0.2f, 0.1f),
    };
    for (const glm::vec3& t : targets) {
        ik->target->SetPosition(t);
        ik->target->SetRotation(glm::angleAxis(0.3f, glm::vec3(0, 1, 0)));
        ik->Resolve();
        EXPECT_LT(glm::distance(ik->transform()->position(), t), 1e-3f) << t.x << "," << t.y << "," << t.z;
        // This compares the quaternions component by component, so their signs must agree too: q
        // and -q are the same rotation but would fail here.
        EXPECT_LT(glm::length(ik->transform()->rotation() - ik->target->rotation()), 1e-4f);
        // The segments keep their lengths.
        EXPECT_NEAR(glm::distance(ik->bone2->position(), hip), ik->length1, 1e-4f);
    }
    // Out of reach: the chain points straight at the target, fully stretched.
    const glm::vec3 far = hip + glm::vec3(0.5f, -3.0f, 1.0f);
    ik->target->SetPosition(far);
    ik->Resolve();
    const glm::vec3 end = ik->transform()->position();
    EXPECT_NEAR(glm::distance(end, hip), reach, 1e-3f);
    // A dot product above 0.99999 allows the chain to be off by roughly a quarter of a degree.
    EXPECT_GT(glm::dot(glm::normalize(end - hip), glm::normalize(far - hip)), 0.99999f);
    // A target on the hip itself leaves the pose alone.
    const glm::vec3 before = ik->transform()->position();
    // With no distance between hip and target there is no direction to aim along, so the pose from
    // the previous solve must survive.
    ik->target->SetPosition(hip);
    ik->Resolve();
    EXPECT_LT(glm::distance(ik->transform()->position(), before), 1e-6f);
}

TEST_F(BoardTest, TurnRollsDeckAndTrucksOnlyOnceASkinIsLoaded)
{
    engine::GameObject* go = engine::GameObject::Create("Board");
    // Deck and trucks are added while the board is inactive, so they are there to be found when it
    // starts.
    go->SetActive(false);
    for (const char* path : {"Deck"}) {
        engine::GameObject::Create(path)->transform()->SetParent(go->transform(), false);
    }
    engine::GameObject* trucks = engine::GameObject::Create("Trucks");
    trucks->transform()->SetParent(go->transform(), false);
    engine::GameObject* front = engine::GameObject::Create("Front");
    front->transform()->SetParent(trucks->transform(), false);
    engine::GameObject* rear = engine::GameObject::Create("Rear");
    rear->transform()->SetParent(trucks->transform(), false);
    auto* board = go->AddComponent<korvan::Board>();
    go->SetActive(true);
    board->SetTurn(0.3f);
    // A w of 1 is the identity rotation: the turn was ignored because no skin is loaded yet.
    EXPECT_FLOAT_EQ(front->transform()->localRotation().w, 1.0f);
    board->loaded = true;
    board->SetTurn(0.03f); // a = 0.1 rad
    const glm::quat expectFront = glm::angleAxis(0.1f, glm::vec3(0, 1, 0));
    EXPECT_LT(glm::length(front->transform()->localRotation() - expectFront), 1e-5f);
    // The trucks steer against each other, so the rear one gets the inverse of the front one's 0.1
    // radian.
    EXPECT_LT(glm::length(rear->transform()->localRotation() - glm::inverse(expectFront)), 1e-5f);
    const glm::quat deck = board->deckRoot->localRotation();
    // The deck rolls less than the trucks turn: tan(0.1) is about 0.1003, half of it 0.0502, and
    // the arc tangent gives about 0.0501 radian. The angle of a quaternion carries no sign, so the
    // direction is read from the axis on the next line.
    EXPECT_NEAR(glm::angle(deck), std::fabs(std::atan(std::tan(-0.1f) * 0.5f)), 1e-5f);
    EXPECT_LT(glm::axis(deck).z, 0.0f);

    // Foot targets from the deck's sizes.
    board->geometry.deckHeight = 0.12f;
    board->geometry.frontFootOffset = 0.2f;
    board->geometry.rearFootOffset = 0.25f;
    board->ikTargetFootOffset = {0.0f, 0.02f, 0.0f};
    // This board has no foot nodes of its own, so the two transforms are supplied before the skin
    // is configured.
    board->footIKFront = engine::GameObject::Create("FrontFoot")->transform();
    board->footIKRear = engine::GameObject::Create("RearFoot")->transform();
    board->ConfigureSkin();
    // The height is the deck's 0.12 plus the foot offset's 0.02. The rear offset is stored as a
    // positive distance and applied backwards, hence -0.25.
    EXPECT_LT(glm::distance(board->footIKFrontPos, glm::vec3(0.0f, 0.14f, 0.2f)), 1e-6f);
    EXPECT_LT(glm::distance(board->footIKBackPos, glm::vec3(0.0f, 0.14f, -0.25f)), 1e-6f);
}

TEST_F(BoardTest, RiderBoundSkinPartsFollowTheRiderObject)
{
    Road(-50.0f, 100.0f);
    WholeRider r = MakeWholeRider({0, 0, 0}, config);
    engine::GameObject* part = engine::GameObject::Create("Strap");
    part->transform()->SetParent(r.board->transform(), false);
    auto* attachment = part->AddComponent<korvan::BoardRiderAttachment>();
    // Configuring the skin is what gives the attachment its target; the part has to be below the
    // board by then.
    r.board->ConfigureSkin();
    ASSERT_EQ(attachment->target, r.root->transform());
    r.root->transform()->SetPosition({1.0f, 2.0f, 3.0f});
    Run(1);
    // Compared with the rider's current position instead of (1, 2, 3), since the frame may have
    // moved the rider as well.
    EXPECT_LT(glm::distance(part->transform()->position(), r.root->transform()->position()), 1e-5f);
}

TEST_F(BoardTest, EachSkinConfigurationPlacesWheelEffectsAtEveryWheelPoint)
{
    Road(-50.0f, 100.0f);
    WholeRider r = MakeWholeRider({0, 0, 0}, config);
    r.board->ConfigureSkin();
    EXPECT_TRUE(r.board->wheelEffects.empty()) << "no template, no effects";
    std::vector<engine::Transform*> points;
    for (float z : {0.3f, -0.3f}) {
        engine::GameObject* truck = engine::GameObject::Create("Truck");
        truck->transform()->SetParent(r.board->transform(), false);
        truck->transform()->SetLocalPosition({0.0f, 0.0f, z});
        // The points are recognised by this name and sit one level below a truck, so the search
        // has to go deeper than the board's direct children.
        engine::GameObject* point = engine::GameObject::Create(korvan::Board::WHEEL_EFFECT_POINT);
        point->transform()->SetParent(truck->transform(), false);
        point->transform()->SetLocalPosition({0.0f, -0.1f, 0.0f});
        points.push_back(point->transform());
    }
    engine::GameObject* trail = engine::GameObject::Create("Trail");
    r.board->wheelEffectPrefab = trail;
    r.board->ConfigureSkin();
    ASSERT_EQ(r.board->wheelEffects.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // Effects are expected in the order in which the points were added below the board, front
        // before rear.
        EXPECT_EQ(r.board->wheelEffects[i]->transform()->parent(), points[i]);
        EXPECT_LT(glm::distance(r.board->wheelEffects[i]->transform()->position(), points[i]->position()), 1e-5f);
    }
    // Each configuration adds a new set.
    r.board->ConfigureSkin();
    EXPECT_EQ(r.board->wheelEffects.size(), 4u);
}

TEST_F(BoardTest, TiltFollowsLeanWithTrucksInOppositeDirections)
{
    engine::GameObject* go = engine::GameObject::Create("Model");
    go->SetActive(false);
    auto make = [&](const char* n, const glm::vec3& euler) {
        engine::GameObject* c = engine::GameObject::Create(n);
        c->transform()->SetParent(go->transform(), false);
        // The trucks' resting yaw of 10 and -10 degrees is set before activation, and the lean is
        // added to it rather than replacing it.
        c->transform()->SetLocalEulerAngles(euler);
        return c->transform();
    };
    auto* tilt = go->AddComponent<korvan::SkateboardAnimator>();
    tilt->boardTransform = make("Deck", {0.0f, 0.0f, 0.0f});
    tilt->frontTruckTransform = make("Front", {0.0f, 10.0f, 0.0f});
    tilt->rearTruckTransform = make("Rear", {0.0f, -10.0f, 0.0f});
    go->SetActive(true);
    tilt->UpdateBoardAngle(0.0f);
    tilt->UpdateTruckAngle(0.0f);
    EXPECT_NEAR(tilt->frontTruckTransform->localEulerAngles().y, 10.0f, 1e-3f);
    tilt->UpdateBoardAngle(0.5f);
    const float roll = tilt->boardTransform->localEulerAngles().z;
    // Half a lean gives 15 degrees of roll, so a full one stands for 30.
    EXPECT_NEAR(roll, 15.0f, 1e-3f);
    tilt->UpdateBoardAngle(-0.5f);
    // Euler angles are read back in the range 0 to 360, so -15 shows up as 345.
    EXPECT_NEAR(tilt->boardTransform->localEulerAngles().z, 360.0f - 15.0f, 1e-3f);
    tilt->UpdateTruckAngle(1.0f);
    // A full lean turns each truck by 20 degrees, in opposite directions: the front goes from 10
    // to -10, read as 350, and the rear from -10 to 10.
    EXPECT_NEAR(tilt->frontTruckTransform->localEulerAngles().y, 350.0f, 1e-3f);
    EXPECT_NEAR(tilt->rearTruckTransform->localEulerAngles().y, 10.0f, 1e-3f);
}

} // namespace
