/*
 * Checks how SkateController answers contacts: a glancing wall turns the rider, a steeper one
 * crashes it, and debris, destructibles, hazards, triggers and ghosts each get their own
 * treatment. Some tests hand ProcessHit or Crash a made-up contact, so no physics has to produce
 * it, while others place an obstacle on the road and let frames run until the controller meets it.
 * Results are read from the controller, from the crash events and from the GameData::crashTypes
 * list, which gains an entry for a player's crash. Riders that have crashed or turned are replaced
 * or reset before they are used for another case.
 */
#include "RiderTestSupport.h"

#include "engine/base/Mathf.h"
#include "engine/base/Vector.h"
#include "rider/ICrashZone.h"
#include "rider/IDestructible.h"
#include "rider/IPedestrian.h"

using namespace ridertest;
using korvan::CrashType;
using korvan::SkateController;
using engine::Vector;

namespace {

// Counts the calls and keeps the last force, so a test can tell one break from several and compare
// the force with the rider's velocity.
class TestDestructible : public engine::Component, public korvan::IDestructible {
public:
    int destroyed = 0;
    glm::vec3 force{0.0f};
    void Destruct(const glm::vec3& f) override
    {
        ++destroyed;
        force = f;
    }
};

class TestCrashZone : public engine::Component, public korvan::ICrashZone {
public:
    // Hydrant differs both from the type a test passes to Crash and from the type of the vehicle
    // layer, so hearing it proves that the zone decided the result.
    CrashType type = CrashType::Hydrant;
    CrashType crashType() const override { return type; }
};

class TestPedestrian : public engine::Component, public korvan::IPedestrian {
public:
    // Null until a test assigns it; the pedestrian case does so before the crash, because the
    // crash object is chosen during Crash.
    engine::Transform* headNode = nullptr;
    engine::Transform* head() const override { return headNode; }
};

class SkateControllerHitTest : public RiderFixture {
protected:
    void SetUp() override
    {
        RiderFixture::SetUp();
        Road(-10.0f, 600.0f);
    }

    // Heading in degrees about up, from +z towards +x.
    static float Heading(const Rider& r)
    {
        const glm::vec3 f = r.root->transform()->forward();
        // Riding straight along +z gives 0, and turning left towards -x gives a negative angle,
        // which is why the glance checks below expect negative headings.
        return std::atan2(f.x, f.z) * engine::Mathf::Rad2Deg;
    }

    // A wall to the right whose face turns `degrees` across the rider's path
    // (normal facing the rider).
    static glm::vec3 WallNormal(float degrees)
    {
        // At 0 degrees the normal is (-1, 0, 0), a wall parallel to the path. At 10 degrees it is
        // about (-0.985, 0, -0.174), so a velocity along +z now runs into the face.
        const float a = glm::radians(degrees);
        return {-std::cos(a), 0.0f, -std::sin(a)};
    }
};

TEST_F(SkateControllerHitTest, WallsGlanceOffUpToTheirAngleAndCrashBeyond)
{
    struct Case {
        float wall;
        bool crash;
    };
    // The pair 14.9 and 15.5 closes in on the limit from both sides without testing 15 itself,
    // where rounding could tip the result.
    const Case cases[] = {{5.0f, false}, {10.0f, false}, {14.9f, false}, {15.5f, true}, {20.0f, true}, {60.0f, true}};
    // The box is never turned. The angle reaches the controller through the normal passed to
    // ProcessHit, and the wall supplies just the object and its collider.
    engine::GameObject* wall = Solid("Wall", {5, 1, 0}, {0.5f, 2, 10});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.wall);
        Rider r = MakeRider({0, 0, 0});
        // Identity rotation faces the rider along +z, so the heading measured after the hit is the
        // whole turn made by it.
        r.root->transform()->SetRotation(glm::quat(1, 0, 0, 0));
        r.controller->velocity = {0.0f, 0.0f, 17.5f};
        r.controller->ProcessHit({0.3f, 1.0f, 0.5f}, WallNormal(k.wall), nullptr, wall, wall->GetComponent<engine::Collider>());
        EXPECT_EQ(r.controller->isCrashed(), k.crash);
        if (k.crash) {
            // Several cases crash within this one test, so the last entry is the one that belongs
            // to the current case.
            EXPECT_EQ(korvan::GameData::crashTypes.back(), CrashType::Environment);
        } else {
            // Turned parallel to the wall and 15° further away from it.
            EXPECT_NEAR(Heading(r), -(k.wall + 15.0f), 1e-3f);
            // An exact comparison, since on the ground the hit turns the body and leaves the
            // velocity exactly as it was.
            EXPECT_EQ(r.controller->velocity, glm::vec3(0.0f, 0.0f, 17.5f)) << "the ground ride re-aims it later";
        }
        engine::Object::Destroy(r.root);
        Step();
    }
}

TEST_F(SkateControllerHitTest, AirborneGlanceTurnsTheVelocityAndSkiddingAlwaysCrashes)
{
    engine::GameObject* wall = Solid("Wall", {5, 1, 0}, {0.5f, 2, 10});
    {
        Rider r = MakeRider({0, 0, 0});
        r.root->transform()->SetRotation(glm::quat(1, 0, 0, 0));
        // Leaving the ground first selects the other behaviour: with no ground ride to re-aim the
        // velocity, the hit has to turn it itself.
        r.controller->Unground();
        r.controller->velocity = {0.0f, 2.0f, 10.0f};
        r.controller->ProcessHit({0.3f, 1.0f, 0.5f}, WallNormal(10.0f), nullptr, wall, wall->GetComponent<engine::Collider>());
        ASSERT_FALSE(r.controller->isCrashed());
        // The 10 degree wall plus the 15 degree margin gives -25. The upward 2 must survive, so
        // just the horizontal part is turned.
        EXPECT_NEAR(std::atan2(r.controller->velocity.x, r.controller->velocity.z) * engine::Mathf::Rad2Deg, -25.0f, 1e-3f);
        EXPECT_NEAR(r.controller->velocity.y, 2.0f, 1e-5f);
        engine::Object::Destroy(r.root);
        Step();
    }
    Rider r = MakeRider({0, 0, 0}, true, "Skidder");
    Steer(1.0f);
    // Full steering is held until the skid begins. The limit of 300 frames keeps the loop from
    // running forever, and the assertion after it reports a skid that never came.
    for (int f = 0; f < 300 && !r.controller->isSkiddingOut(); ++f)
        Step();
    ASSERT_TRUE(r.controller->isSkiddingOut());
    // The steered rider may face any way by now, so the wall is built from its current forward
    // direction rather than from fixed axes.
    const glm::vec3 f = r.root->transform()->forward();
    // A wall the board meets at 5°.
    const glm::vec3 t = glm::angleAxis(glm::radians(5.0f), glm::vec3(0, 1, 0)) * f;
    // For a forward of (0, 0, 1), t is about (0.087, 0, 0.996) and n about (0.996, 0, -0.087),
    // which opposes the travel slightly. At 5 degrees an ordinary rider would glance off, so the
    // crash comes from the skid.
    const glm::vec3 n = Vector::Normalize(Vector::Cross(glm::vec3(0, 1, 0), t));
    r.controller->ProcessHit(r.root->transform()->position(), n, nullptr, wall, wall->GetComponent<engine::Collider>());
    EXPECT_TRUE(r.controller->isCrashed());
    EXPECT_EQ(korvan::GameData::crashTypes.back(), CrashType::Environment);
}

// The capsule scan finds walls ahead on the course.
TEST_F(SkateControllerHitTest, ScannedWallsOnTheRoad)
{
    struct Case {
        float wall;
        bool crash;
    };
    for (const Case& k : {Case{10.0f, false}, Case{20.0f, true}}) {
        SCOPED_TRACE(k.wall);
        const float a = glm::radians(k.wall);
        // The wall's face runs through (1.5, 0, 10) turned `wall` degrees across the path.
        const glm::vec3 along(-std::sin(a), 0.0f, std::cos(a));
        // Points from the face into the wall. Moving the centre by half the 0.5 thickness along it
        // puts the near face, not the middle of the box, on the chosen point.
        const glm::vec3 outward(std::cos(a), 0.0f, std::sin(a));
        engine::GameObject* wall = Solid("Wall", glm::vec3(1.5f, 1.5f, 10.0f) + outward * 0.25f, {0.5f, 3.0f, 40.0f});
        // Turning by -a brings the box's long z axis across the path. The face then meets the line
        // x = 0 at z of about 18.5 for 10 degrees and about 14.1 for 20 degrees.
        wall->transform()->SetRotation(glm::angleAxis(-a, glm::vec3(0, 1, 0)));
        (void)along;
        Rider r = MakeRider({0, 0, 0});
        RunSeconds(2.0f);
        EXPECT_EQ(r.controller->isCrashed(), k.crash);
        if (k.crash) {
            EXPECT_EQ(korvan::GameData::crashTypes.back(), CrashType::Environment);
        } else {
            // A whole degree of tolerance, because the rider keeps riding for the rest of the two
            // seconds after the glance.
            EXPECT_NEAR(Heading(r), -(k.wall + 15.0f), 1.0f);
            EXPECT_LT(r.root->transform()->position().x, 0.0f);
        }
        engine::Object::Destroy(r.root);
        // The wall goes too, since the next case puts one with another angle at the same place.
        engine::Object::Destroy(wall);
        Step();
    }
}

TEST_F(SkateControllerHitTest, DebrisIsPushedAwayAndNeverHitAgain)
{
    Rider r = MakeRider({0, 0, 0});
    r.controller->velocity = {0.0f, 0.0f, 10.0f};
    engine::Rigidbody* box = BodyBox("Debris", {0, 0.5f, 3}, glm::vec3(1.0f));
    box->gameObject()->SetLayer(DEBRIS);
    box->SetUseGravity(false);
    engine::Collider* collider = box->gameObject()->GetComponent<engine::Collider>();
    // Unlike the wall hits, this one passes a rigid body, which is what the controller can push.
    r.controller->ProcessHit(box->transform()->position(), {0, 0, -1}, box, box->gameObject(), collider);
    EXPECT_FALSE(r.controller->isCrashed());
    // With the rider at 10 along +z, the box leaves at 15 along +z and 5 upwards, so it flies
    // ahead of the rider and off the road.
    EXPECT_NEAR(box->velocity().z, 15.0f, 1e-3f);
    EXPECT_NEAR(box->velocity().y, 5.0f, 1e-3f);
    // Ignoring the pair of colliders is what keeps the same box from being hit a second time.
    EXPECT_TRUE(engine::Physics::GetIgnoreCollision(r.collider, collider));

    engine::Rigidbody* fixed = BodyBox("Kinematic", {0, 0.5f, 6}, glm::vec3(1.0f));
    fixed->gameObject()->SetLayer(DEBRIS);
    // Same layer and same kind of contact as the first box, so being kinematic is the one
    // difference that matters. It is neither ignored nor a cause for a crash.
    fixed->SetKinematic(true);
    engine::Collider* fixedCollider = fixed->gameObject()->GetComponent<engine::Collider>();
    r.controller->ProcessHit(fixed->transform()->position(), {0, 0, -1}, fixed, fixed->gameObject(), fixedCollider);
    EXPECT_FALSE(engine::Physics::GetIgnoreCollision(r.collider, fixedCollider)) << "a kinematic body is left alone";
    EXPECT_FALSE(r.controller->isCrashed());
}

TEST_F(SkateControllerHitTest, ShieldBreaksDestructiblesOnly)
{
    Rider r = MakeRider({0, 0, 0});
    r.controller->EnableShield(true);
    r.controller->velocity = {0.0f, 0.0f, 17.5f};
    // The car and the bollard share the HAZARD layer; the destructible component on the car is
    // what sets them apart.
    engine::GameObject* car = Solid("Car", {0, 1, 5}, {2, 2, 4}, HAZARD);
    auto* destructible = car->AddComponent<TestDestructible>();
    r.controller->ProcessHit({0, 1, 3}, {0, 0, -1}, nullptr, car, car->GetComponent<engine::Collider>());
    EXPECT_EQ(destructible->destroyed, 1);
    // The force is the rider's velocity, unscaled. It is compared with the velocity after the hit,
    // so breaking the car must not slow the rider either.
    EXPECT_EQ(destructible->force, r.controller->velocity);
    EXPECT_FALSE(r.controller->isCrashed());
    engine::GameObject* bollard = Solid("Bollard", {0, 1, 8}, {1, 2, 1}, HAZARD);
    r.controller->ProcessHit({0, 1, 7.5f}, {0, 0, -1}, nullptr, bollard, bollard->GetComponent<engine::Collider>());
    EXPECT_TRUE(r.controller->isCrashed());
    EXPECT_EQ(korvan::GameData::crashTypes.back(), CrashType::Hazard);
}

TEST_F(SkateControllerHitTest, OnlyThePlayersHitsCountAndHazardsCanBeSwitchedOff)
{
    engine::GameObject* bollard = Solid("Bollard", {0, 1, 8}, {1, 2, 1}, HAZARD);
    Rider r = MakeRider({0, 0, 0});
    // The same contact crashes a player in the shield test above, so the missing crash here is due
    // to this flag.
    r.rider->player = false;
    r.controller->ProcessHit({0, 1, 7.5f}, {0, 0, -1}, nullptr, bollard, bollard->GetComponent<engine::Collider>());
    EXPECT_FALSE(r.controller->isCrashed()) << "a ghost's contacts do nothing";
    r.rider->player = true;
    // The player flag is back on, which leaves the hazard switch as the sole reason for no crash.
    r.controller->EnableHazards(false);
    r.controller->ProcessHit({0, 1, 7.5f}, {0, 0, -1}, nullptr, bollard, bollard->GetComponent<engine::Collider>());
    EXPECT_FALSE(r.controller->isCrashed()) << "hazards off, and not an environment layer";
}

TEST_F(SkateControllerHitTest, CrashTypeRefinement)
{
    struct Case {
        const char* name;
        int layer;
        bool zone, pedestrian, head;
        // The type handed to Crash, and the one that listeners and the run's list should get after
        // the zone, the layer or the pedestrian has been considered.
        CrashType given, expected;
    };
    const Case cases[] = {
        {"a crash zone wins over the vehicle layer", VEHICLE, true, false, false, CrashType::Hazard, CrashType::Hydrant},
        {"vehicle layer", VEHICLE, false, false, false, CrashType::Hazard, CrashType::Vehicle},
        {"pedestrian with a head", PEDESTRIAN, false, true, true, CrashType::Hazard, CrashType::Pedestrian},
        {"pedestrian layer alone", PEDESTRIAN, false, false, false, CrashType::Hazard, CrashType::Pedestrian},
        {"anything else keeps its type", ENVIRONMENT, false, false, false, CrashType::Environment, CrashType::Environment},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rider r = MakeRider({0, 0, 0});
        engine::GameObject* parent = engine::GameObject::Create("Thing");
        engine::GameObject* entity = Solid("Part", {0, 1, 5}, {1, 1, 1}, k.layer);
        // The crash is reported on the child while the zone and pedestrian components sit on the
        // parent, so the controller has to look up the hierarchy to find them.
        entity->transform()->SetParent(parent->transform());
        if (k.zone)
            parent->AddComponent<TestCrashZone>();
        engine::Transform* head = nullptr;
        if (k.pedestrian) {
            auto* p = parent->AddComponent<TestPedestrian>();
            head = engine::GameObject::Create("Head")->transform();
            p->headNode = head;
        }
        engine::Transform* focus = nullptr;
        SkateController::setCrashObject.Set([&](engine::Transform* t) { focus = t; });
        CrashType heard{};
        engine::GameObject* heardEntity = nullptr;
        glm::vec3 heardVelocity(0.0f);
        SkateController::onCrash.Subscribe([&](SkateController&, glm::vec3 v, CrashType type, engine::GameObject* e) {
            heard = type;
            heardEntity = e;
            heardVelocity = v;
        });
        r.controller->velocity = {0.0f, 0.0f, 20.0f};
        r.controller->Crash(k.given, entity);
        EXPECT_EQ(heard, k.expected);
        EXPECT_EQ(korvan::GameData::crashTypes.back(), k.expected);
        EXPECT_EQ(heardEntity, entity);
        // 20 × 0.75 = 15 along +z.
        EXPECT_EQ(heardVelocity, glm::vec3(0.0f, 0.0f, 15.0f)) << "scaled by 0.75";
        EXPECT_FALSE(r.collider->enabled());
        EXPECT_EQ(r.tricks->aborts, 1);
        if (k.layer == PEDESTRIAN)
            EXPECT_EQ(focus, k.head ? head : entity->transform()) << "the action camera's crash object";
        else
            EXPECT_EQ(focus, nullptr);
        // The handlers refer to locals of this iteration, so they have to be removed before those
        // go out of scope and the next case crashes.
        SkateController::onCrash.Clear();
        engine::Object::Destroy(r.root);
        engine::Object::Destroy(parent);
        Step();
    }
}

TEST_F(SkateControllerHitTest, OneCrashOnlyAndGodModeNone)
{
    Rider r = MakeRider({0, 0, 0});
    int crashes = 0;
    std::vector<bool> sets;
    SkateController::onCrash.Subscribe([&](SkateController&, glm::vec3, CrashType, engine::GameObject*) { ++crashes; });
    SkateController::onCrashSet.Subscribe([&](SkateController&, bool v) { sets.push_back(v); });
    // God mode must stop the crash before any event; the checks further down would otherwise find
    // an extra entry in the lists.
    r.controller->isGodMode = true;
    r.controller->Crash(CrashType::Hazard);
    EXPECT_EQ(crashes, 0);
    r.controller->isGodMode = false;
    r.controller->Crash(CrashType::Vehicle);
    // Already crashed, so this second call changes nothing: no event, no second true in the sets
    // and no Skid in the run's list.
    r.controller->Crash(CrashType::Skid);
    EXPECT_EQ(crashes, 1);
    EXPECT_EQ(sets, std::vector<bool>{true});
    EXPECT_EQ(korvan::GameData::crashTypes, std::vector<CrashType>{CrashType::Vehicle});
    // The revive's reset tells the listeners once that the crash is over;
    // resetting a controller that is not crashed tells nothing.
    r.controller->Reset();
    EXPECT_FALSE(r.controller->isCrashed());
    r.controller->Reset();
    // The extra parentheses keep the comma between the braces from splitting the macro's argument.
    EXPECT_EQ(sets, (std::vector<bool>{true, false}));
}

TEST_F(SkateControllerHitTest, HazardTriggersCrash)
{
    engine::GameObject* zone = Solid("Zone", {0, 1, 6}, {4, 2, 1}, HAZARD);
    // As a trigger the zone does not block the rider, so the crash has to come from the overlap.
    // The box spans z from 5.5 to 6.5, and the bound of 7 below shows that the rider got no
    // further than just past it.
    zone->GetComponent<engine::Collider>()->SetTrigger(true);
    Rider r = MakeRider({0, 0, 0});
    engine::GameObject* heard = nullptr;
    SkateController::onCrash.Subscribe([&](SkateController&, glm::vec3, CrashType, engine::GameObject* e) { heard = e; });
    RunSeconds(1.0f);
    ASSERT_TRUE(r.controller->isCrashed());
    EXPECT_EQ(korvan::GameData::crashTypes.back(), CrashType::Hazard);
    EXPECT_EQ(heard, zone);
    EXPECT_LT(r.root->transform()->position().z, 7.0f);
}

// Each listener hears the crash of its own controller: a ghost crashing
// beside the player leaves the player's rider alone.
TEST_F(SkateControllerHitTest, CrashListenersHearTheirOwnController)
{
    Rider player = MakeRider({0, 0, 0});
    Rider ghost = MakeRider({5, 0, 0}, true, "Ghost");
    ghost.board->ghost = true;
    int playerHeard = 0, ghostHeard = 0, everyone = 0;
    SkateController::SubscribeOwnCrash(player.controller,
                                       [&](SkateController&, glm::vec3, CrashType, engine::GameObject*) { ++playerHeard; });
    SkateController::SubscribeOwnCrash(ghost.controller,
                                       [&](SkateController&, glm::vec3, CrashType, engine::GameObject*) { ++ghostHeard; });
    // Unlike the two subscriptions above, this one is not tied to a controller and therefore hears
    // the ghost's crash as well.
    SkateController::onCrash.Subscribe([&](SkateController&, glm::vec3, CrashType, engine::GameObject*) { ++everyone; });
    ghost.controller->Crash(CrashType::Skid);
    EXPECT_TRUE(korvan::GameData::crashTypes.empty()) << "a ghost's crash is not in the player's run";
    EXPECT_EQ(ghostHeard, 1);
    EXPECT_EQ(playerHeard, 0);
    EXPECT_EQ(everyone, 1);
    EXPECT_FALSE(ghost.controller->isCrashed()) << "a ghost's crashed flag is the replay's to write";
    player.controller->Crash(CrashType::Hazard);
    EXPECT_EQ(korvan::GameData::crashTypes, std::vector<CrashType>{CrashType::Hazard});
    EXPECT_EQ(playerHeard, 1);
    EXPECT_EQ(ghostHeard, 1);
}

} // namespace
