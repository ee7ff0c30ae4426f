/*
 * Follows a two-limb figure on a vehicle through a crash: seated with kinematic limbs, thrown with
 * the vehicle's velocity, then seated again by a teardown. The vehicle finds the passenger when it
 * initialises and passes its crash on to it. Whether limbs and car collide is read from the
 * physics ignore pairs, which change as the spin runs out.
 */
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "world/TrafficFixture.h"

using namespace worldtest;
using korvan::Vehicle;
using korvan::VehiclePassenger;

namespace {

class PassengerTest : public TrafficFixture {
protected:
    // A parked vehicle carrying a two-limb figure.
    Vehicle* MakeCarriedVehicle()
    {
        engine::GameObject* prop = MakeVehicleProp("Scooter");
        engine::Transform* body = prop->transform()->Find("Body");
        engine::GameObject* figure = engine::GameObject::Create("Passenger", body);
        figure->transform()->SetLocalPosition({0.0f, 1.0f, 0.0f});
        for (const char* limb : {"Pelvis", "MiddleSpine"}) {
            engine::GameObject* l = engine::GameObject::Create(limb, figure->transform());
            // The pelvis sits at the figure's origin and the spine 0.4 above it. The teardown
            // check relies on that 0.4.
            l->transform()->SetLocalPosition({0.0f, limb[0] == 'P' ? 0.0f : 0.4f, 0.0f});
            l->AddComponent<engine::SphereCollider>()->SetRadius(0.2f);
            l->AddComponent<engine::Rigidbody>()->SetMass(10.0f);
        }
        figure->AddComponent<VehiclePassenger>();
        // The passenger is found when the vehicle initialises: add it anew.
        engine::Object::Destroy(body->gameObject()->GetComponent<Vehicle>());
        // Gives the old Vehicle a frame to go before a new one is added to the same object.
        Step();
        auto* v = body->gameObject()->AddComponent<Vehicle>();
        v->crashOnCollision = true;
        prop->SetActive(true);
        Step();
        return v;
    }
};

TEST_F(PassengerTest, CrashThrowsThePassengerAndTheVehicleCollidesWithItOnlyDuringTheSpin)
{
    Vehicle* v = MakeCarriedVehicle();
    VehiclePassenger* p = v->passenger.Get();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->limbs.size(), 2u);
    engine::Collider* car = v->vehicleColliders.at(0);
    engine::Collider* limb = p->limbColliders.at(0);
    for (engine::Rigidbody* l : p->limbs)
        EXPECT_TRUE(l->isKinematic()); // seated

    v->rBody->SetVelocity({0.0f, 0.0f, 6.0f});
    v->Crash();
    EXPECT_TRUE(v->crashed);
    EXPECT_TRUE(p->isThrown());
    EXPECT_EQ(p->transform()->parent(), nullptr);
    for (engine::Rigidbody* l : p->limbs) {
        EXPECT_FALSE(l->isKinematic());
        EXPECT_NEAR(l->velocity().z, 6.0f, 0.5f);
    }
    // During the one-second spin limbs and vehicle collide; afterwards they pass through.
    EXPECT_FALSE(engine::Physics::GetIgnoreCollision(limb, car));
    // 70 frames are about 1.09 s, just past the spin.
    Step(70);
    EXPECT_TRUE(engine::Physics::GetIgnoreCollision(limb, car));
    // A second crash does nothing.
    v->Crash();

    // Torn down, the figure is seated again at its recorded limb positions.
    v->TearDown();
    EXPECT_EQ(p->transform()->parent(), v->transform());
    EXPECT_FALSE(p->isThrown());
    EXPECT_EQ(p->limbs[1]->transform()->localPosition(), glm::vec3(0.0f, 0.4f, 0.0f));
    // The ignored pair has to be undone as well, or the next crash would start with limbs passing
    // through the car.
    EXPECT_FALSE(engine::Physics::GetIgnoreCollision(limb, car));
    EXPECT_FALSE(v->crashed);
}

TEST_F(PassengerTest, DisabledEjectKeepsThePassengerUntilTheNextReset)
{
    Vehicle* v = MakeCarriedVehicle();
    VehiclePassenger* p = v->passenger.Get();
    // Blocks only the throw: the vehicle still crashes, and the figure stays attached with its
    // limbs in place. The block holds until Reset() lifts it.
    p->DisableEject();
    v->Crash();
    EXPECT_TRUE(v->crashed);
    EXPECT_FALSE(p->isThrown());
    EXPECT_EQ(p->transform()->parent(), v->transform());
    p->Reset();
    EXPECT_FALSE(p->disableEject);
    // A throw without vehicle colliders ragdolls without spin or collision changes.
    p->Crash(glm::vec3(0.0f, 2.0f, 0.0f), nullptr);
    EXPECT_TRUE(p->isThrown());
    // The null collider list leaves no spin to time, so no task may be left running.
    EXPECT_EQ(p->RunningTaskCount(), 0u);
}

} // namespace
