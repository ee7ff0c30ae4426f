/*
 * Drives four crash effects against a simulated rider: rocket pack, bomb, low gravity and hamster
 * ball. The fixture lays a ground box and hangs a kinematic Rigidbody, `back`, on the rider's
 * middle spine. Each effect is put straight into the static CrashEffect table, where
 * CrashEffect::Activate finds it by type. The tests then step frames, 64 to the second, and read
 * forces, velocities, parents and kinematic flags until CrashEffect::active drops.
 */
#include <glm/geometric.hpp>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "rider/IDestructible.h"
#include "world/BombBoost.h"
#include "world/HamsterBall.h"
#include "world/LowGravity.h"
#include "world/RocketPack.h"
#include "world/WorldFixture.h"

using namespace worldtest;
using korvan::CrashEffect;

namespace {

class Lamp : public engine::Component, public korvan::IDestructible {
public:
    int destroyed = 0;
    glm::vec3 lastForce{0.0f};
    void Destruct(const glm::vec3& force) override
    {
        ++destroyed;
        lastForce = force;
    }
};

class CrashEffectForceTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        engine::GameObject* ground = engine::GameObject::Create("Ground");
        ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
        ground->AddComponent<engine::BoxCollider>()->SetSize({100.0f, 1.0f, 100.0f});
        korvan::Korvan* k = MakeRider("Player", {0.0f, 0.0f, 0.0f});
        back = k->rider()->middleSpine->gameObject()->AddComponent<engine::Rigidbody>();
        back->gameObject()->AddComponent<engine::SphereCollider>()->SetRadius(0.2f);
        // Held still until a test or an effect releases it. The bomb tests read this flag to tell
        // whether the body was launched.
        back->SetKinematic(true);
    }

    // Builds an effect and enters it in the static table at its type's index, so a later
    // Activate() of that type runs this instance. The object is off while the fields are set, so
    // the duration is in place before the effect first becomes active.
    template <class T>
    T* Effect(CrashEffect::Type type, float duration)
    {
        engine::GameObject* go = engine::GameObject::Create(CrashEffect::typeNames[static_cast<size_t>(type)]);
        go->SetActive(false);
        auto* e = go->AddComponent<T>();
        e->duration = duration;
        CrashEffect::crashEffectInstances[static_cast<size_t>(type)] = e;
        return e;
    }

    engine::Rigidbody* back = nullptr;
};

TEST_F(CrashEffectForceTest, RocketPackTermsAndSpeedCap)
{
    auto* rocket = Effect<korvan::RocketPack>(CrashEffect::Type::RocketPack, 3.0f);
    rocket->ascendInfluence = 2.0f;
    rocket->centerOnTrackInfluence = 0.5f;
    // Half a unit up with a height range of 7, the lift should be 2 × (1 - 1.5 × 0.5 / 7), about
    // 1.79.
    back->transform()->SetPosition({3.0f, 0.5f, 0.0f});
    back->SetKinematic(false);
    ASSERT_TRUE(CrashEffect::Activate(CrashEffect::Type::RocketPack));
    EXPECT_EQ(rocket->transform()->parent(), back->transform());

    // Height term: full lift near the ground, half pushed down from maxHeight on.
    EXPECT_NEAR(rocket->GetAscendForce().y, 2.0f * (1.0f - 1.5f * 0.5f / 7.0f), 0.05f);
    back->transform()->SetPosition({3.0f, 9.0f, 0.0f});
    // Height 9 is past the range, so the factor stops at 1 - 1.5 = -0.5 and gives 2 × -0.5 = -1.
    // Without that limit it would fall on to about -1.86.
    EXPECT_NEAR(rocket->GetAscendForce().y, -1.0f, 1e-4f);
    // Centring: without a course section the rider counts as on the path.
    EXPECT_EQ(rocket->GetCenteringForce(), glm::vec3(0.0f));
    EXPECT_EQ(rocket->GetForwardForce(), glm::vec3(0.0f, 0.0f, 1.0f));

    // Starts well over the cap of 40, so a single step has to cut the speed. The bounds below
    // leave room for one frame of rocketForce on top of the cap.
    back->SetVelocity({0.0f, 0.0f, 60.0f});
    Step();
    EXPECT_LE(glm::length(back->velocity()), 40.0f + rocket->rocketForce * FRAME + 1e-3f);
    for (int i = 0; i < 64; ++i) {
        Step();
        EXPECT_LE(glm::length(back->velocity()), 40.0f + rocket->rocketForce * FRAME + 1e-3f);
    }
    // 65 frames are about one of the three seconds. The 192 that follow carry the run past the
    // end, where the pack must also let go of the body.
    EXPECT_TRUE(CrashEffect::active);
    Step(3 * 64);
    EXPECT_FALSE(CrashEffect::active);
    EXPECT_EQ(rocket->transform()->parent(), nullptr);
}

// Takes the bomb through its phases: activation only arms it, the rider coming to rest drops it
// and lights the fuse, and the blast frees the body and breaks the props in reach.
TEST_F(CrashEffectForceTest, BombDropsOnRestBurnsItsFuseAndLaunchesTheBody)
{
    auto* bombEffect = Effect<korvan::BombBoost>(CrashEffect::Type::BombBoost, 1.0f);
    // The bomb with its fuse, as on the template.
    engine::GameObject* bomb = engine::GameObject::Create("Bomb", bombEffect->transform());
    bomb->AddComponent<engine::SphereCollider>()->SetRadius(0.3f);
    bomb->AddComponent<engine::Rigidbody>();
    engine::GameObject* fuse = engine::GameObject::Create("Fuse", bomb->transform());
    engine::GameObject::Create("FX", fuse->transform());
    bombEffect->force = 10.0f;
    bombEffect->radius = 6.0f;
    bombEffect->forceMask = engine::LayerMask(1 << PROPS);
    engine::GameObject* bomb2 = nullptr;
    (void)bomb2;
    // A lamp in reach, one out of reach, one switched off in reach.
    auto lamp = [&](glm::vec3 at, bool on) {
        engine::GameObject* go = engine::GameObject::Create("Lamp");
        // The blast looks only at forceMask, which holds just PROPS. On another layer even the
        // near lamp would be left standing.
        go->SetLayer(PROPS);
        go->transform()->SetPosition(at);
        go->AddComponent<engine::BoxCollider>()->SetSize({0.3f, 3.0f, 0.3f});
        auto* l = go->AddComponent<Lamp>();
        go->SetActive(on);
        return l;
    };
    back->transform()->SetPosition({0.0f, 0.2f, 10.0f});
    Lamp* near = lamp({2.0f, 1.5f, 10.0f}, true);
    Lamp* far = lamp({30.0f, 1.5f, 10.0f}, true);
    Lamp* off = lamp({-2.0f, 1.5f, 10.0f}, false);

    std::vector<float> recorded;
    // The hook gets the type as a plain number, 3 for the bomb, and the duration. It must be
    // called when the fuse is lit, not at activation, which is why the list is checked as empty
    // first.
    korvan::BombBoost::addCrashEffectToCurrent.Set([&](int32_t type, float d) {
        EXPECT_EQ(type, 3);
        recorded.push_back(d);
    });
    ASSERT_TRUE(CrashEffect::Activate(CrashEffect::Type::BombBoost));
    Step(10);
    EXPECT_FALSE(bombEffect->firing); // waits for the body to rest
    EXPECT_TRUE(recorded.empty());
    // Raised by hand, so the test decides the exact frame in which the body counts as resting.
    korvan::Rider::onBecameRested();
    EXPECT_TRUE(bombEffect->firing);
    EXPECT_EQ(recorded, std::vector<float>{1.0f});
    // Dropped 3 up and 1.5 back from the middle spine.
    EXPECT_NEAR(glm::distance(bomb->transform()->position(), glm::vec3(0.0f, 3.2f, 8.5f)), 0.0f, 0.2f);
    korvan::Rider::onBecameRested(); // once per activation
    EXPECT_EQ(recorded.size(), 1u);

    // 66 frames reach just past the one-second fuse.
    Step(66);
    EXPECT_FALSE(CrashEffect::active);
    EXPECT_FALSE(bomb->activeSelf());
    EXPECT_FALSE(back->isKinematic());
    const glm::vec3 v = back->velocity();
    // The bomb was dropped behind the body, so the blast throws it forward: about `force`, 10,
    // along z, with an upward part as well.
    EXPECT_NEAR(v.z, 10.0f, 1.0f);
    EXPECT_GT(v.y, 2.0f);
    EXPECT_EQ(near->destroyed, 1);
    EXPECT_EQ(far->destroyed, 0);
    // As near as the first lamp but on an inactive object, so it must not be counted.
    EXPECT_EQ(off->destroyed, 0);
    // The hook is static and its lambda refers to the local `recorded`, so it has to be cleared
    // before the test returns.
    korvan::BombBoost::addCrashEffectToCurrent.Clear();
}

TEST_F(CrashEffectForceTest, CancelledBombNeverExplodes)
{
    auto* bombEffect = Effect<korvan::BombBoost>(CrashEffect::Type::BombBoost, 1.0f);
    engine::GameObject* bomb = engine::GameObject::Create("Bomb", bombEffect->transform());
    bomb->AddComponent<engine::Rigidbody>();
    ASSERT_TRUE(CrashEffect::Activate(CrashEffect::Type::BombBoost));
    korvan::Rider::onBecameRested();
    Step(20);
    // 20 frames into a fuse of 64. The 80 steps after it run well past the moment of the blast, so
    // a fuse that was still burning would show.
    CrashEffect::Cancel();
    EXPECT_FALSE(CrashEffect::active);
    Step(80);
    EXPECT_TRUE(back->isKinematic()); // never launched
    // Cancelling must also drop the subscription, or the next rest event would reach an effect
    // that is over.
    EXPECT_EQ(korvan::Rider::onBecameRested.ListenerCount(), 0u);
}

TEST_F(CrashEffectForceTest, LowGravityLiftsPushesAndCentres)
{
    auto* low = Effect<korvan::LowGravity>(CrashEffect::Type::LowGravity, 2.0f);
    low->liftForce = 12.0f;
    low->maxHeight = 4.0f;
    back->transform()->SetPosition({2.0f, 0.0f, 0.0f});
    back->SetKinematic(false);
    ASSERT_TRUE(CrashEffect::Activate(CrashEffect::Type::LowGravity));
    // The effect raises the angular drag while it runs and has to put back the old value, 0, at
    // its end.
    EXPECT_FLOAT_EQ(back->angularDrag(), 5.0f);
    // Set directly, so the force can be checked without depending on a measured height.
    low->heightValue = 1.0f;
    // lift 12 × (1 - 1/4) up, push 3 along +z (no section: no centring).
    const glm::vec3 f = low->Force();
    EXPECT_NEAR(f.y, 9.0f, 1e-4f);
    EXPECT_NEAR(f.z, 3.0f, 1e-4f);
    EXPECT_NEAR(f.x, 0.0f, 1e-6f);
    low->heightValue = 6.0f;
    // At height 6 of 4 the lift term would be 12 × (1 - 6/4) = -6. It stops at 0, so the effect
    // never pulls the body down.
    EXPECT_NEAR(low->Force().y, 0.0f, 1e-6f);
    Step(64);
    EXPECT_GT(back->velocity().z, 2.0f);
    Step(80);
    EXPECT_FALSE(CrashEffect::active);
    EXPECT_FLOAT_EQ(back->angularDrag(), 0.0f);
}

} // namespace

namespace {

class HamsterBallTest : public CrashEffectForceTest {};

TEST_F(HamsterBallTest, BallGrowsHoldsTheRiderRollsAndShrinks)
{
    // The body's pelvis with its two upper legs.
    korvan::Rider* body = player->rider();
    engine::GameObject* pelvis = engine::GameObject::Create("Pelvis", body->transform());
    pelvis->transform()->SetPosition({0.0f, 0.6f, 0.0f});
    auto* pelvisBody = pelvis->AddComponent<engine::Rigidbody>();
    pelvis->AddComponent<engine::SphereCollider>()->SetRadius(0.15f);
    for (const char* leg : {"UpperLegLeft", "UpperLegRight"})
        engine::GameObject::Create(leg, pelvis->transform());
    body->pelvis = pelvis->transform();

    engine::GameObject* go = engine::GameObject::Create("HamsterBall");
    go->SetActive(false);
    go->SetLayer(HAMSTER);
    go->AddComponent<engine::Rigidbody>()->SetMass(30.0f);
    go->AddComponent<engine::SphereCollider>()->SetRadius(1.0f);
    auto* ball = go->AddComponent<korvan::HamsterBall>();
    ball->duration = 5.0f;
    // Slot 0 is the HamsterBall entry, filled by hand here as Effect() does for the other kinds.
    CrashEffect::crashEffectInstances[0] = ball;

    ASSERT_TRUE(CrashEffect::Activate(CrashEffect::Type::HamsterBall));
    EXPECT_EQ(ball->scaleDirection, korvan::HamsterBall::Growing);
    Step(64 + 1);
    // Full size after a second: it holds the pelvis, limbs on its layer.
    EXPECT_EQ(ball->scaleDirection, korvan::HamsterBall::Rolling);
    EXPECT_EQ(pelvis->transform()->parent(), go->transform());
    EXPECT_TRUE(pelvisBody->isKinematic());
    EXPECT_EQ(pelvis->layer(), HAMSTER);
    EXPECT_NEAR(go->transform()->localScale().x, 0.75f, 1e-3f);
    // Released 4 s later, gone one second after that.
    Step(4 * 64 - 4);
    // 317 frames in all, about 4.95 s of the 5 s duration, so the ball still holds the rider. Six
    // more make 5.05 s and start the shrinking.
    EXPECT_EQ(ball->scaleDirection, korvan::HamsterBall::Rolling);
    Step(6);
    EXPECT_EQ(ball->scaleDirection, korvan::HamsterBall::Shrinking);
    EXPECT_EQ(pelvis->transform()->parent(), body->transform());
    EXPECT_FALSE(pelvisBody->isKinematic());
    // The rider is already free, yet the effect counts as active until the ball has shrunk away.
    EXPECT_TRUE(CrashEffect::active);
    Step(66);
    EXPECT_FALSE(CrashEffect::active);
    EXPECT_EQ(ball->scaleDirection, korvan::HamsterBall::Ended);
    EXPECT_FALSE(go->activeSelf());
}

TEST_F(HamsterBallTest, SpeedJumpsAreCutBack)
{
    engine::GameObject* go = engine::GameObject::Create("HamsterBall");
    go->SetActive(false);
    auto* rb = go->AddComponent<engine::Rigidbody>();
    auto* ball = go->AddComponent<korvan::HamsterBall>();
    // Switched on without Activate(), so ClampSpeed() can be called alone with a chosen
    // lastVelocity.
    go->SetActive(true);
    ball->lastVelocity = 20.0f;
    rb->SetVelocity({0.0f, 0.0f, 60.0f});
    ball->ClampSpeed();
    // A jump from 20 to 60 is refused and the speed falls back to lastVelocity. The 45 tried next
    // passes untouched, so not every rise above lastVelocity is cut.
    EXPECT_NEAR(glm::length(rb->velocity()), 20.0f, 1e-3f);
    rb->SetVelocity({0.0f, 0.0f, 45.0f});
    ball->ClampSpeed();
    EXPECT_NEAR(glm::length(rb->velocity()), 45.0f, 1e-3f);
}

} // namespace
