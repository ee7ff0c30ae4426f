/*
 * Exercises the repel powerup and the objects it throws: two bodies on either side of a push
 * volume are caught, flung out and up and set spinning, and a lone crate is followed until it is
 * taken out of play. Trigger callbacks are called by hand, so a catch does not depend on contact
 * detection, while the motion comes from stepping the simulation.
 */
#include <glm/geometric.hpp>

#include "engine/physics/Rigidbody.h"
#include "world/IRepelReaction.h"
#include "world/PowerupPush.h"
#include "world/WorldFixture.h"

using namespace worldtest;

namespace {

// Counts the calls to Repelled and answers 0.3 as its upward modifier, which tells the car from
// the prop, whose modifier is 1.0.
class VehicleLike : public engine::Component, public korvan::IRepelReaction {
public:
    int repelled = 0;
    void Repelled() override { ++repelled; }
    float repelUpModifier() const override { return 0.3f; }
};

class PushTest : public WorldFixture {};

TEST_F(PushTest, PushThrowsCaughtObjectsAwayWithTorqueEveryStep)
{
    // Without gravity the upward speeds checked below come from the push alone.
    engine::Physics::SetGravity(glm::vec3(0.0f));
    engine::GameObject* pushObject = engine::GameObject::Create("Push");
    pushObject->SetLayer(REPEL);
    pushObject->SetActive(false);
    auto* sphere = pushObject->AddComponent<engine::SphereCollider>();
    sphere->SetRadius(5.0f);
    sphere->SetTrigger(true);
    auto* push = pushObject->AddComponent<korvan::PowerupPush>();
    push->pickupId = "repel";

    auto makeItem = [&](const char* name, glm::vec3 at, bool vehicle) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(at);
        go->AddComponent<engine::SphereCollider>()->SetRadius(0.5f);
        auto* rb = go->AddComponent<engine::Rigidbody>();
        rb->SetKinematic(true);
        if (vehicle)
            go->AddComponent<VehicleLike>();
        auto* r = go->AddComponent<korvan::Repellable>();
        return std::pair{r, rb};
    };
    auto [prop, propBody] = makeItem("Prop", {2.0f, 0.0f, 0.0f}, false);
    auto [car, carBody] = makeItem("Car", {-2.0f, 0.0f, 0.0f}, true);
    Step(); // Start: the repel layer is looked up

    push->Activate(false, 2.0f);
    prop->OnTriggerEnter(*sphere);
    car->OnTriggerEnter(*sphere);
    car->OnTriggerEnter(*sphere); // once pushed, further volumes are ignored
    // Three entries make two items: the car's second one adds neither an item nor another Repelled
    // call.
    ASSERT_EQ(push->items.size(), 2u);
    EXPECT_EQ(car->GetComponent<VehicleLike>()->repelled, 1);
    EXPECT_FALSE(propBody->isKinematic());
    EXPECT_EQ(car->upModifier(), 0.3f);
    EXPECT_EQ(prop->upModifier(), 1.0f);

    Step();
    const glm::vec3 vp = propBody->velocity();
    const glm::vec3 vc = carBody->velocity();
    // Away from the centre, and upwards by the kind's modifier.
    EXPECT_GT(vp.x, 0.0f);
    EXPECT_LT(vc.x, 0.0f);
    EXPECT_GT(vp.y, 0.0f);
    // Height over sideways speed compares the steepness of the two flights whatever their speeds;
    // vc.x is negative, hence the minus.
    EXPECT_GT(vp.y / vp.x, vc.y / -vc.x); // the prop is thrown higher
    // The torque turns each about up × direction, negated: the prop at +x
    // turns about +z, the car at -x about -z.
    EXPECT_GT(propBody->angularVelocity().z, 0.0f);
    EXPECT_LT(carBody->angularVelocity().z, 0.0f);
    // After one step the spin is about 5 * FRAME, give or take a quarter: between 3.75 and 6.25
    // times FRAME.
    EXPECT_NEAR(propBody->angularVelocity().z, 5.0f * FRAME, 0.25f * 5.0f * FRAME);

    // Switched off, an object leaves the push and forgets it.
    car->gameObject()->SetActive(false);
    EXPECT_EQ(push->items.size(), 1u);
    EXPECT_EQ(car->activePush, nullptr);
}

TEST_F(PushTest, ObjectFlownFarIsRemovedAndCollisionsCountOnlyAfterASecond)
{
    engine::GameObject* go = engine::GameObject::Create("Crate");
    go->AddComponent<engine::SphereCollider>();
    auto* rb = go->AddComponent<engine::Rigidbody>();
    auto* r = go->AddComponent<korvan::Repellable>();
    Step();
    r->StartTask(r->DestructionCheck(go->transform()->position()));
    Step(60);
    EXPECT_FALSE(r->explodeOnCollision);
    Step(10);
    EXPECT_TRUE(r->explodeOnCollision);
    // Kinematic first, so that physics does not move the crate off the spot it is put at next.
    rb->SetKinematic(true);
    go->transform()->SetPosition({0.0f, 0.0f, 201.0f});
    Step(2);
    // Removal means being switched off, so the object can still be queried here.
    EXPECT_FALSE(go->activeSelf());
}

} // namespace
