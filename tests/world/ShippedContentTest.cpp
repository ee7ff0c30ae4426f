/*
 * Loads the shipped templates and checks that they carry the components, references, layers and
 * measurements the game code relies on. The fixture registers the course and world components and
 * installs the glTF importer before a template is loaded, then empties the template and mesh
 * caches after each test. Some tests read the template itself; others instantiate it and step the
 * simulation to watch cars settle, a scooter cross or signals beep. The first five tests end by
 * requiring that the fixture's error list is empty.
 */
#include <functional>
#include <set>
#include <string>

#include "core/Global.h"
#include "core/Layers.h"
#include "engine/io/Resources.h"
#include "course/CourseComponents.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Spline.h"
#include "rider/GrindRail.h"
#include "rider/TrickHint.h"
#include "rider/TriggerTrick.h"
#include "world/BombBoost.h"
#include "world/DistanceBooster.h"
#include "world/Pickup.h"
#include "world/PropImpactEffect.h"
#include "world/Repellable.h"
#include "world/Resizable.h"
#include "world/PowerupManager.h"
#include "world/TrafficFixture.h"
#include "world/VehicleWheel.h"
#include "world/VehicleWheelParked.h"
#include "core/AudioAnimEvents.h"
#include "core/SessionTally.h"
#include "core/SplineObject.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "world/Bystander.h"
#include "core/SplineObjectSpacer.h"
#include "core/ZindleBezierSpline.h"
#include "core/ZindleBezierSplineHandle.h"
#include "core/ZindleSplineFollower.h"
#include "world/PathNode.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/WheelCollider.h"

using namespace worldtest;

namespace {

class ShippedContentTest : public TrafficFixture {
protected:
    void SetUp() override
    {
        TrafficFixture::SetUp();
        korvan::Global::ResetCachesForTesting();
        // Both registrations and the importer come before the first Templates::Load, which builds
        // objects out of these component types and meshes.
        korvan::RegisterCourseComponents();
        korvan::RegisterWorldComponents();
        engine::GltfImporter::Install();
    }
    void TearDown() override
    {
        // The caches are emptied while the base fixture is still up, and the next test then loads
        // its templates afresh.
        engine::Templates::Clear();
        engine::Mesh::ClearCache();
        TrafficFixture::TearDown();
    }
};

TEST_F(ShippedContentTest, VehiclesCarryTheirPartsAndDriveAlongAPath)
{
    // Each kind is loaded and instantiated in turn; the trace adds its name to a failure, since
    // the checks are the same for all six.
    for (const char* kind : {"Sedan", "Hatch", "Taxi", "Bus", "Tram", "Scooter"}) {
        SCOPED_TRACE(kind);
        std::string error;
        engine::GameObject* tpl = engine::Templates::Load(std::string("Korvan/Props/Traffic_") + kind, &error);
        ASSERT_NE(tpl, nullptr) << error;
        engine::GameObject* prop = engine::Instantiate(tpl);
        // The Vehicle component sits on the child named Body, not on the root of the prop. A
        // missing child stops the test here, because the next line goes through the pointer.
        engine::Transform* body = prop->transform()->Find("Body");
        ASSERT_NE(body, nullptr);
        auto* v = body->gameObject()->GetComponent<korvan::Vehicle>();
        ASSERT_NE(v, nullptr);
        EXPECT_NE(v->colliderRoot, nullptr);
        EXPECT_NE(v->lookAhead, nullptr);
        EXPECT_NE(v->brakeSensor, nullptr);
        EXPECT_NE(v->hornSensor, nullptr);
        // A lower bound, not an exact count, because the list mixes a scooter with cars, a bus and
        // a tram.
        EXPECT_GE(v->wheels.size(), 2u);
        EXPECT_NE(v->mesh->GetComponent<engine::MeshFilter>()->mesh(), nullptr);
        // Compares two truth values, so it checks both ways: the scooter must have a passenger and
        // the other five kinds must have none.
        EXPECT_EQ(v->passenger.Get() != nullptr, std::string(kind) == "Scooter");
    }
    // The conditional keeps errors[0] from being read when the list is empty; on a failure the
    // first error is printed.
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
}

TEST_F(ShippedContentTest, ParkedCarsStandBrakedOnTheirWheels)
{
    // The tally is compared with absolute counts further down, so it has to start from nothing.
    korvan::SessionTally::Clear();
    engine::GameObject* ground = engine::GameObject::Create("Ground");
    // The box is 1 unit thick and centred at y -0.5, so its top is at y 0, the height the cars are
    // measured against. Along z it runs from -10 to 50, with the parking spot at 20 in the middle.
    ground->transform()->SetPosition({0.0f, -0.5f, 20.0f});
    ground->AddComponent<engine::BoxCollider>()->SetSize({40.0f, 1.0f, 60.0f});
    // 80 units before the parking spot at z 20, so well outside the 45 units at which a parked car
    // is counted.
    korvan::Korvan* rider = MakeRider("Player", {0.0f, 0.0f, -60.0f});
    for (const char* name : {"Prop_Car_Sedan", "Prop_Car_Hatch", "Prop_Van"}) {
        SCOPED_TRACE(name);
        std::string error;
        engine::GameObject* tpl = engine::Templates::Load(std::string("Korvan/Props/") + name, &error);
        ASSERT_NE(tpl, nullptr) << error;
        // Made under a spot away from the origin and turned, as a prop
        // placer's spot in a section is.
        engine::GameObject* spot = engine::GameObject::Create("Spot");
        // Inactive while the prop is made under it, so the prop first comes alive at its final
        // position and angle and not at the origin.
        spot->SetActive(false);
        spot->transform()->SetPosition({4.7f, 0.0f, 20.0f});
        spot->transform()->SetRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
        engine::GameObject* prop = engine::Instantiate(tpl, spot->transform());
        spot->SetActive(true);
        engine::Transform* body = prop->transform()->Find("Body");
        ASSERT_NE(body, nullptr);
        auto* v = body->gameObject()->GetComponent<korvan::Vehicle>();
        auto* parked = body->gameObject()->GetComponent<korvan::VehicleWheelParked>();
        ASSERT_NE(v, nullptr);
        ASSERT_NE(parked, nullptr);

        // Its four wheels, each with its visible wheel, the body and the
        // centre-of-mass marker, in the body's own frame.
        ASSERT_EQ(parked->wheels.size(), 4u);
        ASSERT_EQ(parked->wheelMeshes.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            ASSERT_NE(parked->wheelMeshes[i], nullptr);
            // The two lists run in parallel: visible wheel i must hang from wheel collider i, not
            // just from some wheel of the car.
            EXPECT_EQ(parked->wheelMeshes[i]->parent(), parked->wheels[i]->transform());
            EXPECT_NE(parked->wheelMeshes[i]->gameObject()->GetComponent<engine::MeshFilter>()->mesh(), nullptr);
        }
        ASSERT_EQ(parked->parentRigibody, v->rBody);
        ASSERT_NE(parked->COM, nullptr);
        const glm::vec3 com = v->rBody->centerOfMass();
        // The marker's local position and the body's centre of mass are both in the car's own
        // frame, so the spot's offset and 30 degree turn do not enter the comparison.
        EXPECT_NEAR(glm::length(com - parked->COM->localPosition()), 0.0f, 1e-4f);

        // No spawner: it parks. The wheels hold still under the brake while
        // it settles for a second, then it stands as a kinematic body.
        Step();
        // After one step the car has already chosen to park, but its body is still dynamic so that
        // it can sink onto its wheels.
        EXPECT_EQ(v->state, korvan::Vehicle::VehicleState::Stopped);
        EXPECT_TRUE(v->handbrake);
        EXPECT_FALSE(v->rBody->isKinematic());
        for (engine::WheelCollider* w : parked->wheels) {
            EXPECT_EQ(w->motorTorque, 0.0f);
            EXPECT_EQ(w->brakeTorque, 100.0f);
        }
        // With the step before, 81 steps in all, which leaves some margin over the second of
        // settling.
        Step(80);
        EXPECT_TRUE(v->rBody->isKinematic());
        EXPECT_FALSE(v->bPhysicsEnabled);
        const glm::vec3 p = body->position();
        // Within 5 cm of where it was put: a car that rolled or slid while settling would fail
        // here, even if it came to rest upright.
        EXPECT_NEAR(p.x, 4.7f, 0.05f);
        EXPECT_NEAR(p.z, 20.0f, 0.05f);
        // On its wheels: neither through the ground nor resting on its box.
        EXPECT_LT(p.y, 0.05f);
        // With the ground's top at y 0, the body's origin has to end between -0.15 and 0.05. Lower
        // means the wheels did not carry it, higher that something else holds it up.
        EXPECT_GT(p.y, -0.15f);
        // A dot product of 0.999 allows a tilt of about 2.5 degrees.
        EXPECT_GT(glm::dot(body->up(), glm::vec3(0.0f, 1.0f, 0.0f)), 0.999f);
        // The next prop is made at the same spot, so this one is destroyed and a step is run
        // before the loop goes on. Otherwise two cars could overlap and push each other away.
        engine::Object::Destroy(spot);
        Step();
    }
    // Parking alone does not count: the rider stayed 80 units away from all three cars.
    EXPECT_EQ(korvan::SessionTally::Count("vehicles.parked"), 0);

    // Met once the rider comes within 45 units of it along the course.
    std::string error;
    engine::GameObject* car = engine::Instantiate(engine::Templates::Load("Korvan/Props/Prop_Car_Sedan", &error));
    ASSERT_NE(car, nullptr) << error;
    // The rider is still at z -60, so the car starts out of range and the count stays at 0. Moving
    // the rider to z -20 brings the distance along the course to 40, under the limit of 45.
    car->transform()->SetPosition({4.7f, 0.0f, 20.0f});
    Step(2);
    EXPECT_EQ(korvan::SessionTally::Count("vehicles.parked"), 0);
    rider->transform()->SetPosition({0.0f, 0.0f, -20.0f});
    Step(10);
    // Still 1 after ten steps in range, so a car is counted once and not once per step.
    EXPECT_EQ(korvan::SessionTally::Count("vehicles.parked"), 1);
    EXPECT_EQ(korvan::SessionTally::Count("vehicles.spline"), 0);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
}

TEST_F(ShippedContentTest, CrossingScooterRidesItsBezierLaneUpright)
{
    std::string error;
    engine::GameObject* tpl = engine::Templates::Load("Korvan/Sections/Street_Crossing_Zebra", &error);
    ASSERT_NE(tpl, nullptr) << error;
    engine::GameObject* section = engine::Instantiate(tpl);
    engine::Transform* lane = section->transform()->Find("ScooterLane");
    ASSERT_NE(lane, nullptr);
    auto* spline = lane->gameObject()->GetComponent<korvan::ZindleBezierSpline>();
    ASSERT_NE(spline, nullptr);
    // Two segments join three nodes, which gives the six handles and three route markers counted
    // below.
    ASSERT_EQ(spline->GetSegmentCount(), 2);
    // The lane starts at x -28, and 56 units straight across would end at x 28; a lane that bends
    // is a little longer than that.
    EXPECT_GT(spline->GetLength(), 56.0f);
    // Its editing handles, two to a node, and a route marker at each node.
    int handles = 0;
    for (auto* h : lane->gameObject()->GetComponentsInChildren<korvan::ZindleBezierSplineHandle>(true)) {
        EXPECT_EQ(h->GetSpline(), spline);
        // The name is derived from the handle's index, so the two must agree.
        EXPECT_EQ(h->gameObject()->name(), korvan::ZindleBezierSplineHandle::NameFor(h->index));
        ++handles;
    }
    EXPECT_EQ(handles, 6);
    EXPECT_EQ(lane->gameObject()->GetComponentsInChildren<korvan::PathNode>(true).size(), 3u);

    // The kerb bollards: the spacer's copies stand evenly from its offset
    // over its length (parameters 0 and 1 of a 6-unit kerb: 1.5 apart), and
    // in play the spacer is off and its path no longer watches its object.
    for (const char* row : {"Bollards_L", "Bollards_R"}) {
        SCOPED_TRACE(row);
        engine::Transform* t = section->transform()->Find(row);
        ASSERT_NE(t, nullptr);
        auto* spacer = t->gameObject()->GetComponent<korvan::SplineObjectSpacer>();
        ASSERT_NE(spacer, nullptr);
        engine::Spline* path = spacer->spline.Get();
        ASSERT_NE(path, nullptr);
        EXPECT_FALSE(spacer->enabled());
        EXPECT_FALSE(path->checkTransformChanges());
        EXPECT_NEAR(spacer->GetOffsetDistance(), 0.0f, 1e-4f);
        EXPECT_NEAR(spacer->GetLengthDistance(), 6.0f, 1e-3f);
        // Five bollards leave four gaps, so the 6 units are divided by 4: the copies belong at
        // distances 0, 1.5, 3, 4.5 and 6.
        const float step = (spacer->GetLengthDistance() - spacer->GetOffsetDistance()) / 4.0f;
        for (int i = 0; i < 5; ++i) {
            engine::Transform* copy = t->Find("Bollard_" + std::to_string(i));
            ASSERT_NE(copy, nullptr);
            // The point is looked up by distance along the path, not by spline parameter, since
            // equal parameter steps need not be equally long. It is then taken to world space to
            // compare with the copy's position.
            const glm::vec3 want = path->ToWorld(path->InterpolateByDistance(spacer->GetOffsetDistance() + step * i));
            EXPECT_NEAR(glm::length(copy->position() - want), 0.0f, 1e-3f) << i;
        }
    }

    auto* follower = lane->gameObject()->GetComponentInChildren<korvan::ZindleSplineFollower>(true);
    ASSERT_NE(follower, nullptr);
    ASSERT_EQ(follower->spline.Get(), spline);
    engine::Transform* scooter = follower->transform();
    Step();
    float lastX = scooter->position().x;
    // One step at about 4.5 units a second moves it less than 0.1, so it must still be close to
    // the start of the lane.
    EXPECT_NEAR(lastX, -28.0f, 0.2f);
    // Across the street at its speed, upright and facing the way it goes,
    // and from the far end back to the start.
    bool wrapped = false;
    // At about 4.5 units a pass, 16 passes cover some 72 units, more than the lane's 56 or so, so
    // the jump back to the start falls within the loop.
    for (int second = 0; second < 16; ++second) {
        Step(64);
        const glm::vec3 p = scooter->position();
        const float moved = p.x - lastX;
        // Going backwards in x can only be the jump from the far end to the start. That pass says
        // nothing about speed, so the distance is not checked.
        if (moved < 0.0f) {
            wrapped = true;
        } else {
            EXPECT_NEAR(moved, 4.5f, 0.4f) << second;
        }
        // Updated after a wrap as well, so the next pass is measured from the new position and not
        // from the far end.
        lastX = p.x;
        EXPECT_GE(p.z, 9.4f);
        EXPECT_LE(p.z, 11.1f);
        EXPECT_GT(glm::dot(scooter->up(), glm::vec3(0.0f, 1.0f, 0.0f)), 0.99f) << second;
        // 0.99 allows about 8 degrees, enough for the lane's gentle bends but not for a scooter
        // that leans over or faces backwards.
        EXPECT_GT(glm::dot(scooter->forward(), glm::vec3(1.0f, 0.0f, 0.0f)), 0.99f) << second;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
}

TEST_F(ShippedContentTest, OnlookersSignalsAndFountainsPlay)
{
    std::string error;
    engine::GameObject* crossing = engine::Instantiate(engine::Templates::Load("Korvan/Sections/Street_Crossing_Lights", &error));
    ASSERT_NE(crossing, nullptr) << error;
    std::vector<korvan::Bystander*> onlookers = crossing->GetComponentsInChildren<korvan::Bystander>(true);
    ASSERT_EQ(onlookers.size(), 2u);
    // Each pole's signal beeps four times, 0.6 s apart, its walking light
    // on from the first.
    std::vector<korvan::AudioAnimEvents*> signals = crossing->GetComponentsInChildren<korvan::AudioAnimEvents>(true);
    ASSERT_EQ(signals.size(), 2u);
    for (korvan::AudioAnimEvents* signal : signals) {
        ASSERT_EQ(signal->events.size(), 4u);
        EXPECT_NE(signal->events[3].source.Get(), nullptr);
        ASSERT_NE(signal->events[0].associateObject.Get(), nullptr);
        // The walking light has to be off before play, or the check that the first event turns it
        // on would prove nothing.
        EXPECT_FALSE(signal->events[0].associateObject->activeSelf());
    }
    Step();
    std::set<std::string> states;
    for (korvan::Bystander* b : onlookers) {
        ASSERT_NE(b->animator(), nullptr);
        EXPECT_TRUE(b->animator()->hasController());
        EXPECT_FLOAT_EQ(b->animator()->speed(), b->animatorSpeed);
        // The set gathers state names now and again after three seconds, so it ends with more than
        // one name if an onlooker has changed state.
        states.insert(b->animator()->GetCurrentStateInfo(0).name);
    }
    // Different speeds keep the two figures from moving in step with each other.
    EXPECT_NE(onlookers[0]->animatorSpeed, onlookers[1]->animatorSpeed);

    // Four beeps 0.6 s apart span 1.8 s from first to last, so three seconds leave time for all of
    // them.
    Step(64 * 3);
    for (korvan::AudioAnimEvents* signal : signals) {
        // An index equal to the number of events means that all four have fired.
        EXPECT_EQ(signal->eventIndex, 4u);
        EXPECT_TRUE(signal->events[0].associateObject->activeSelf());
    }
    // The onlookers have moved on through their controller's round.
    for (korvan::Bystander* b : onlookers)
        states.insert(b->animator()->GetCurrentStateInfo(0).name);
    EXPECT_GT(states.size(), 1u);

    // The two wear different looks; one can wear the other's faces.
    auto face = [](korvan::Bystander* b) {
        return b->transform()->Find("MiddleSpine/Head/Face_Happy")->gameObject()->GetComponent<engine::MeshFilter>();
    };
    // The faces must differ beforehand, otherwise the equality after Skin would hold without Skin
    // having done anything.
    ASSERT_NE(face(onlookers[0])->sharedMesh(), face(onlookers[1])->sharedMesh());
    // The first onlooker takes its look from the second's object; comparing shared meshes then
    // shows that both use the very same mesh.
    onlookers[0]->Skin(*onlookers[1]->gameObject());
    EXPECT_EQ(face(onlookers[0])->sharedMesh(), face(onlookers[1])->sharedMesh());
    EXPECT_EQ(onlookers[0]->meshFilterMap.count("Face_Shock"), 1u);
    auto controller = engine::AnimatorController::Load("Korvan/Animation/Controllers/Pedestrian", &error);
    ASSERT_NE(controller, nullptr) << error;
    onlookers[0]->SetAnimationController(controller);
    EXPECT_EQ(onlookers[0]->animator()->runtimeAnimatorController(), controller);

    // The fountain's loop starts part-way in.
    engine::GameObject* plaza = engine::Instantiate(engine::Templates::Load("Korvan/Sections/Street_Plaza_Fountain", &error));
    ASSERT_NE(plaza, nullptr) << error;
    engine::Transform* fountain = plaza->transform()->Find("FountainSound");
    ASSERT_NE(fountain, nullptr);
    Step();
    auto* sound = fountain->gameObject()->GetComponent<engine::AudioSource>();
    EXPECT_TRUE(sound->isPlaying());
    // Only one step has run, far too short to play 1.3 s from the beginning, so the sound must
    // have started part-way in.
    EXPECT_GE(sound->time(), 1.3f);
    EXPECT_EQ(plaza->GetComponentsInChildren<korvan::Bystander>(true).size(), 2u);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
}

TEST_F(ShippedContentTest, OncomingTrafficRespawnsOnlyOutOfTheRidersSight)
{
    std::string error;
    engine::GameObject* section = engine::Instantiate(engine::Templates::Load("Korvan/Sections/Street_Straight_C", &error));
    ASSERT_NE(section, nullptr) << error;
    engine::Transform* lane = section->transform()->Find("Traffic_Oncoming");
    ASSERT_NE(lane, nullptr);
    std::vector<korvan::VehicleControlNode*> nodes = lane->gameObject()->GetComponentsInChildren<korvan::VehicleControlNode>(true);
    ASSERT_EQ(nodes.size(), 3u);
    auto* path = lane->Find("Path")->gameObject()->GetComponent<engine::Spline>();
    ASSERT_NE(path, nullptr);
    // Against the rider: from the section's end to 20 units into the one before.
    EXPECT_GT(path->points().front().z, 38.0f);
    EXPECT_LT(path->points().back().z, -19.0f);
    int respawns = 0;
    for (korvan::VehicleControlNode* n : nodes) {
        auto* placement = n->GetComponent<korvan::SplineObject>();
        ASSERT_NE(placement, nullptr);
        EXPECT_EQ(placement->path.Get(), path);
        // The placement's parameter is where the node stands.
        const glm::vec3 at = path->ToWorld(path->Interpolate(placement->GetTF()));
        // Turns the stored parameter back into a world position, so a node moved without its
        // parameter, or the reverse, is caught here with its name.
        EXPECT_NEAR(glm::length(at - n->transform()->position()), 0.0f, 1e-2f) << n->gameObject()->name();
        // The spawn sensor is looked at only on a node that respawns cars; the others need none.
        if (!n->respawnPoint)
            continue;
        ++respawns;
        // Its sensor covers the road from 80 units before the section to its
        // end: the rider is in it whenever the spawn point is in view.
        korvan::TriggerZone* sensor = n->spawnSensor.Get();
        ASSERT_NE(sensor, nullptr);
        // Equality with a single bit, not a test that the bit is set: a mask that held further
        // layers would fail.
        EXPECT_EQ(sensor->detectionLayer.value, 1 << korvan::Layers::KORVAN);
        auto* box = sensor->gameObject()->GetComponent<engine::BoxCollider>();
        ASSERT_NE(box, nullptr);
        const float z = sensor->transform()->position().z;
        // Takes the box as centred on the sensor and unscaled. A centre at z -20 with a length of
        // 120, for example, gives the required ends at -80 and 40.
        EXPECT_NEAR(z - box->size().z / 2, -80.0f, 0.5f);
        EXPECT_NEAR(z + box->size().z / 2, 40.0f, 0.5f);
        EXPECT_GE(box->size().x, 16.0f);
    }
    // Exactly one of the three nodes puts cars back on the lane, so the sensor checks above have
    // run once.
    EXPECT_EQ(respawns, 1);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
}

TEST_F(ShippedContentTest, CrashEffectsPickupsAndPowerupsLoad)
{
    // The effect data has to be loaded before it can be looked up by type.
    korvan::CrashEffect::Load();
    for (auto t : {korvan::CrashEffect::Type::HamsterBall, korvan::CrashEffect::Type::LowGravity, korvan::CrashEffect::Type::RocketPack,
                   korvan::CrashEffect::Type::BombBoost})
        EXPECT_NE(korvan::CrashEffect::GetEffectData(t), nullptr) << static_cast<int>(t);
    EXPECT_GT(korvan::CrashEffect::DefaultDuration(korvan::CrashEffect::Type::BombBoost), 0.0f);

    for (const char* name : {"Coin", "Key", "Powerup_Repel", "Powerup_Magnet", "Powerup_Shrink", "Powerup_Shield",
                             "CrashEffectPickup"}) {
        SCOPED_TRACE(name);
        // These checks read the template itself, so nothing is placed in the scene.
        engine::GameObject* tpl = engine::Templates::Load(std::string("Korvan/Pickups/") + name);
        ASSERT_NE(tpl, nullptr);
        EXPECT_NE(tpl->GetComponent<korvan::Pickup>(), nullptr);
    }
    engine::GameObject* crash = engine::Instantiate(engine::Templates::Load("Korvan/Pickups/CrashEffectPickup"));
    for (engine::GameObject* icon : crash->GetComponent<korvan::CrashEffectPickup>()->effectObjs)
        EXPECT_NE(icon, nullptr);

    engine::GameObject* powerups = engine::Instantiate(engine::Templates::Load("Korvan/Powerups/Powerups"));
    auto* manager = powerups->GetComponent<korvan::PowerupManager>();
    ASSERT_NE(manager, nullptr);
    // The four of the shop and the revive's invulnerability.
    EXPECT_EQ(manager->powerups.size(), 5u);
    // Together with the size of 5, finding each of these ids means that the manager holds them and
    // no others.
    for (const char* id : {"repel", "magnet", "shrink", "shield", "revive"})
        EXPECT_EQ(manager->powerups.count(id), 1u) << id;
}

// Every object of the shipped course and world templates is on a layer of
// the game's layer table (or a built-in one).
TEST_F(ShippedContentTest, TemplatesUseTheGamesLayerTable)
{
    std::set<int> known = {0, 1, 2, 4, 5};
    // A set, so a table entry that repeats one of the built-in layers does no harm.
    for (const korvan::Layers::Entry& e : korvan::Layers::TABLE)
        known.insert(e.layer);
    std::set<int> seen;
    int objects = 0;
    // A std::function because the walk calls itself for the children, which a lambda held in an
    // auto variable cannot do by name. The second argument builds up the path that is printed on a
    // failure, such as Sections/Root/Child.
    std::function<void(const engine::Transform*, const std::string&)> walk = [&](const engine::Transform* t,
                                                                                const std::string& where) {
        ++objects;
        seen.insert(t->gameObject()->layer());
        EXPECT_EQ(known.count(t->gameObject()->layer()), 1u) << where << "/" << t->gameObject()->name() << " is on layer "
                                                           << t->gameObject()->layer();
        for (size_t i = 0; i < t->childCount(); ++i)
            walk(t->GetChild(i), where + "/" + t->gameObject()->name());
    };
    for (const char* folder : {"Sections", "Props", "Pickups", "Powerups", "CrashEffects"}) {
        for (const auto& path : engine::Resources::ListFolder(std::string("Korvan/") + folder)) {
            auto located = engine::Resources::Locate(path, {".json"});
            // The folder listing can name other resources too; those without a .json file are not
            // templates and are passed over.
            if (!located || located->extension() != ".json")
                continue;
            std::string error;
            engine::GameObject* tpl = engine::Templates::Load(path, &error);
            ASSERT_NE(tpl, nullptr) << path << ": " << error;
            walk(tpl->transform(), folder);
        }
    }
    // Guards against an empty pass: if the folders were not found, the walk would visit nothing
    // and no layer check could fail.
    EXPECT_GT(objects, 1000);
    // The table's rider, traffic and powerup layers are the ones in use.
    for (int layer : {korvan::Layers::ENVIRONMENT, korvan::Layers::HAZARD, korvan::Layers::VEHICLE,
                      korvan::Layers::PEDESTRIAN, korvan::Layers::GRIND, korvan::Layers::POWERUP_REPEL,
                      korvan::Layers::POWERUP_RESIZE, korvan::Layers::HAMSTER_BALL})
        EXPECT_EQ(seen.count(layer), 1u) << layer;
}

// The course's pieces stand in the shipped sections and props: a grind
// rail on every rail of a section (with its spline beside it), trick
// volumes and hints at the ramps and gaps, the key and booster spots, the
// distance booster's helicopter with its grab points, and loose street
// furniture the push and shrink powerups can throw and shrink.
TEST_F(ShippedContentTest, SectionsAndPropsCarryTheCoursePieces)
{
    // Uses EXPECT, since an ASSERT returns without a value and cannot stand in a lambda that
    // returns a pointer. The result may therefore be null, and callers have to check it before
    // use.
    auto load = [](const std::string& path) {
        std::string error;
        engine::GameObject* tpl = engine::Templates::Load(path, &error);
        EXPECT_NE(tpl, nullptr) << path << ": " << error;
        return tpl;
    };
    int rails = 0;
    for (const auto& path : engine::Resources::ListFolder("Korvan/Sections")) {
        auto located = engine::Resources::Locate(path, {".json"});
        if (!located || located->extension() != ".json")
            continue;
        engine::GameObject* section = load(path);
        ASSERT_NE(section, nullptr);
        // A section without a Rails child is simply skipped, which is why the total is checked
        // after the loop.
        if (engine::Transform* holder = section->transform()->Find("Rails"))
            for (size_t i = 0; i < holder->childCount(); ++i) {
                engine::GameObject* rail = holder->GetChild(i)->gameObject();
                auto* grind = rail->GetComponent<korvan::GrindRail>();
                ASSERT_NE(grind, nullptr) << path << "/" << rail->name();
                EXPECT_NE(rail->GetComponent<engine::Spline>(), nullptr) << path;
                ++rails;
            }
        // The file name decides whether a section should have trick pieces, so a new ramp or gap
        // section has to follow this naming.
        const bool trickSpot = path.find("Ramp_Kicker") != std::string::npos ||
                               path.find("Ramp_Launch") != std::string::npos || path.find("_Gap_") != std::string::npos;
        // Compared for equality, so it fails both for a ramp or gap without a trick volume and for
        // a plain section that has one.
        EXPECT_EQ(!section->GetComponentsInChildren<korvan::TriggerTrick>(true).empty(), trickSpot) << path;
        EXPECT_EQ(!section->GetComponentsInChildren<korvan::TrickHint>(true).empty(), trickSpot) << path;
        for (korvan::TriggerTrick* volume : section->GetComponentsInChildren<korvan::TriggerTrick>(true))
            EXPECT_NE(volume->trick, korvan::KorvanTrick::None) << path;
    }
    // A floor for the whole course: without it, sections that lost their Rails child would pass
    // unnoticed.
    EXPECT_GE(rails, 15);

    engine::GameObject* booster = load("Korvan/Props/Booster_Helicopter");
    ASSERT_NE(booster, nullptr);
    // The booster component sits somewhere below the root of the prop, so it is searched for among
    // the children.
    auto* carrier = booster->GetComponentInChildren<korvan::DistanceBooster>(true);
    ASSERT_NE(carrier, nullptr);
    EXPECT_NE(carrier->actionCamera.Get(), nullptr);
    EXPECT_NE(carrier->attachPoint.Get(), nullptr);
    EXPECT_NE(carrier->attachStartPoint.Get(), nullptr);
    engine::GameObject* key = load("Korvan/Props/Pickup_Key");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(key->GetComponent<korvan::Pickup>(), nullptr);
    EXPECT_EQ(key->GetComponent<korvan::Pickup>()->pickupType, "Key");

    for (const char* prop : {"Prop_Bin_Street", "Prop_Hydrant_Red", "Prop_Crate"}) {
        engine::GameObject* p = load(std::string("Korvan/Props/") + prop);
        ASSERT_NE(p, nullptr);
        EXPECT_NE(p->GetComponent<korvan::Repellable>(), nullptr) << prop;
        EXPECT_NE(p->GetComponent<korvan::Resizable>(), nullptr) << prop;
        EXPECT_NE(p->GetComponent<korvan::PropImpactEffect>(), nullptr) << prop;
        ASSERT_NE(p->GetComponent<engine::Rigidbody>(), nullptr) << prop;
        // Kinematic at rest, so the prop stays where the section puts it until something such as
        // the push powerup releases it.
        EXPECT_TRUE(p->GetComponent<engine::Rigidbody>()->isKinematic()) << prop;
    }
}

} // namespace
