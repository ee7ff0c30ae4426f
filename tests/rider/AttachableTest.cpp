/*
 * Checks how loose props attach to a rider and come off again, and also covers the direction
 * assist volume and the head's moods and emotes. The fixture lays a road, builds a whole rider,
 * makes it the current one through runKorvan and adds a shelf as the parent props start under. The
 * tests call the trigger and collision handlers by hand, then step frames so that drawing in,
 * ejection and return can run on their timers.
 */
#include "BodyTestSupport.h"

#include "engine/base/Time.h"
#include "rider/AttachPoint.h"
#include "rider/KorvanAssist.h"
#include "rider/KorvanAttachable.h"

using namespace bodytest;
using korvan::AttachPoint;
using korvan::KorvanAttachable;

namespace {

class AttachableTest : public ridertest::RiderFixture {
protected:
    void SetUp() override
    {
        RiderFixture::SetUp();
        // The layer numbers get their names before the rider is built, so a lookup by name during
        // its setup can already succeed.
        engine::LayerMask::SetLayerName(KORVAN_LAYER, "Korvan");
        engine::LayerMask::SetLayerName(RIDER_LAYER, "Rider");
        engine::LayerMask::SetLayerName(ATTACH_LAYER, "KorvanAttach");
        Road(-50.0f, 400.0f);
        rider = MakeWholeRider({0, 0, 0}, config);
        korvan::Korvan::runKorvan.Set([this] { return rider.korvan; });
        shelf = engine::GameObject::Create("Shelf");
    }

    void TearDown() override
    {
        // The source captures this fixture and hands out its rider, so it is cleared before the
        // base class tears down.
        korvan::Korvan::runKorvan.Clear();
        RiderFixture::TearDown();
    }

    KorvanAttachable* Prop(const glm::vec3& at, bool usePoint, AttachPoint::AttachPointType type)
    {
        engine::GameObject* go = engine::GameObject::Create("Prop");
        // The shelf is the parent a prop is expected to go back to after it has been ejected or
        // despawned.
        go->transform()->SetParent(shelf->transform(), false);
        go->transform()->SetPosition(at);
        go->AddComponent<engine::SphereCollider>()->SetRadius(0.1f);
        auto* rb = go->AddComponent<engine::Rigidbody>();
        // Without gravity a prop stays where the test puts it until a handler acts on it.
        rb->SetUseGravity(false);
        auto* a = go->AddComponent<KorvanAttachable>();
        a->useAttachPoint = usePoint;
        a->type = type;
        return a;
    }

    AttachPoint* Point(AttachPoint::AttachPointType type)
    {
        engine::Transform* head = FindDeep(rider.body->transform(), "Head");
        engine::GameObject* go = engine::GameObject::Create(type == AttachPoint::AttachPointType::Hat ? "HatPoint" : "TorsoPoint");
        go->SetLayer(ATTACH_LAYER);
        go->transform()->SetParent(head, false);
        // Each point made here gets the same local position on the head, so a hat point and a
        // torso point coincide and differ by type alone.
        go->transform()->SetLocalPosition({0.0f, 0.2f, 0.0f});
        auto* sphere = go->AddComponent<engine::SphereCollider>();
        sphere->SetRadius(0.5f);
        sphere->SetTrigger(true);
        auto* p = go->AddComponent<AttachPoint>();
        p->type = type;
        // The body is already built and active by now, so the new point is added to its list by
        // hand.
        rider.body->attachPoints.push_back(p);
        return p;
    }

    WholeRider rider;
    engine::GameObject* shelf = nullptr;
};

TEST_F(AttachableTest, DrawnIntoAMatchingPointFromInsideTheConeOnly)
{
    AttachPoint* hat = Point(AttachPoint::AttachPointType::Hat);
    AttachPoint* torso = Point(AttachPoint::AttachPointType::CoverTorso);
    const glm::vec3 p = hat->transform()->position();
    // From below the point: outside the 45 degree cone.
    KorvanAttachable* low = Prop(p + glm::vec3(0.0f, -0.4f, 0.1f), true, AttachPoint::AttachPointType::Hat);
    // The offset (0, -0.4, 0.1) lies about 166 degrees from straight up, far outside the cone.
    low->OnTriggerEnter(*hat->sphereCollider);
    EXPECT_EQ(low->attachPoint, nullptr);
    // A hat never enters a torso point.
    KorvanAttachable* hatProp = Prop(p + glm::vec3(0.05f, 0.4f, 0.0f), true, AttachPoint::AttachPointType::Hat);
    // This prop is about 7 degrees from straight up (0.05 sideways, 0.4 up), so the angle would
    // let it in and the type alone decides.
    hatProp->OnTriggerEnter(*torso->sphereCollider);
    EXPECT_EQ(hatProp->attachPoint, nullptr);
    // From above: drawn in, then attached once within the snap radius.
    hatProp->OnTriggerEnter(*hat->sphereCollider);
    ASSERT_EQ(hatProp->attachPoint, hat);
    EXPECT_TRUE(hatProp->rb->isKinematic());
    EXPECT_EQ(hatProp->transform()->parent(), hat->transform());
    int frames = 0;
    // The frame limit turns a prop that never arrives into a failed assertion instead of an
    // endless loop.
    while (!hatProp->isAttached && frames < 120) {
        Run(1);
        ++frames;
    }
    ASSERT_TRUE(hatProp->isAttached);
    EXPECT_NEAR(glm::distance(hatProp->transform()->position(), hat->transform()->position()), hat->attachRadius, 1e-3f);
    // The timer starts between 5 and 10 seconds; the lower bound allows for one frame of 1/60
    // second having been counted off already.
    EXPECT_GE(hatProp->attachTimeRemaining, 5.0f - 1.0f / 60.0f);
    EXPECT_LE(hatProp->attachTimeRemaining, 10.0f);
    // One attachment at most on the rider's points.
    KorvanAttachable* second = Prop(p + glm::vec3(0.0f, 0.4f, 0.05f), true, AttachPoint::AttachPointType::CoverTorso);
    // Type and angle both fit here, so the refusal comes from the hat that is already attached.
    second->OnTriggerEnter(*torso->sphereCollider);
    EXPECT_EQ(second->attachPoint, nullptr);
}

TEST_F(AttachableTest, TimerEjectionReturnsAfterTheDespawnTimeGrindAfterHalfASecond)
{
    AttachPoint* hat = Point(AttachPoint::AttachPointType::Hat);
    KorvanAttachable* a = Prop(hat->transform()->position() + glm::vec3(0, 0.1f, 0), true, AttachPoint::AttachPointType::Hat);
    a->OnTriggerEnter(*hat->sphereCollider);
    Run(2);
    ASSERT_TRUE(a->isAttached);
    // Replaces the long starting time with a known short one, so the ejection can be pinned down
    // to a few frames.
    a->attachTimeRemaining = 0.5f;
    RunSeconds(0.45f);
    EXPECT_FALSE(a->isEjected);
    int frames = 0;
    while (!a->isEjected && frames < 10) {
        Run(1);
        ++frames;
    }
    ASSERT_TRUE(a->isEjected);
    // 0.05 seconds remain after the run of 0.45, which is 3 frames of 1/60 second, plus one for
    // rounding.
    EXPECT_LE(frames, 4);
    EXPECT_FALSE(a->rb->isKinematic());
    EXPECT_TRUE(a->collisionsSuppressed());
    EXPECT_EQ(a->transform()->parent(), nullptr);
    EXPECT_FALSE(hat->hasAttachment());
    // The checks at 0.45 and 0.55 seconds after ejection bracket the moment when collisions come
    // back, at half a second.
    RunSeconds(0.45f);
    EXPECT_TRUE(a->collisionsSuppressed());
    RunSeconds(0.1f);
    EXPECT_FALSE(a->collisionsSuppressed());
    EXPECT_EQ(a->rb->attachedColliders().size(), 1u) << "its collider is back on";
    // Now 2.85 seconds after ejection, and 3.05 after the next run, so the return to the shelf
    // falls between these two.
    RunSeconds(2.3f);
    EXPECT_EQ(a->transform()->parent(), nullptr);
    RunSeconds(0.2f);
    EXPECT_EQ(a->transform()->parent(), shelf->transform());

    // Stuck where it hit, thrown off by a grind start: back after 0.5 s.
    KorvanAttachable* b = Prop({0.0f, 1.0f, 0.5f}, false, AttachPoint::AttachPointType::Hat);
    engine::Collision hit;
    // The struck object is all this hand-made collision carries; the prop is expected to become
    // its child.
    hit.gameObject = FindDeep(rider.body->transform(), "MiddleSpine")->gameObject();
    b->OnCollisionEnter(hit);
    ASSERT_TRUE(b->isAttached);
    EXPECT_EQ(b->transform()->parent(), hit.gameObject->transform());
    rider.controller->onGrind.Invoke(true);
    ASSERT_TRUE(b->isEjected);
    // Unlike the timer ejection above, which leaves the prop without a parent, this one keeps it
    // under the struck bone until it returns.
    EXPECT_EQ(b->transform()->parent(), hit.gameObject->transform());
    RunSeconds(0.45f);
    EXPECT_EQ(b->transform()->parent(), hit.gameObject->transform());
    RunSeconds(0.1f);
    EXPECT_EQ(b->transform()->parent(), shelf->transform());
    // Despawn returns an attached one at once.
    KorvanAttachable* c = Prop({0.0f, 1.0f, 0.5f}, false, AttachPoint::AttachPointType::Hat);
    c->OnCollisionEnter(hit);
    c->Despawn();
    EXPECT_FALSE(c->isAttached);
    EXPECT_EQ(c->transform()->parent(), shelf->transform());
}

TEST_F(AttachableTest, AssistVolumeSetsOnceAndClearsWithTheLastCollider)
{
    engine::GameObject* volume = engine::GameObject::Create("Assist");
    volume->transform()->SetRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
    auto* assist = volume->AddComponent<korvan::KorvanAssist>();
    assist->strength = 0.5f;
    auto* first = rider.root->GetComponent<engine::CharacterController>();
    auto* second = rider.root->AddComponent<engine::SphereCollider>();
    assist->OnTriggerEnter(*first);
    ASSERT_TRUE(rider.controller->isDirectionAssistContext(assist));
    EXPECT_FLOAT_EQ(rider.controller->directionAssistStrength, 0.5f);
    // A marker value: if the second collider's entry applied the assist again, it would be
    // overwritten with 0.5.
    rider.controller->directionAssistStrength = 0.25f;
    assist->OnTriggerEnter(*second);
    EXPECT_FLOAT_EQ(rider.controller->directionAssistStrength, 0.25f);
    // One of the two colliders is still inside, so the assist has to stay in force until the
    // second exit.
    assist->OnTriggerExit(*first);
    EXPECT_TRUE(rider.controller->isDirectionAssistContext(assist));
    assist->OnTriggerExit(*second);
    EXPECT_FALSE(rider.controller->isDirectionAssistContext(assist));
}

TEST_F(AttachableTest, HeadEmotesFallBackToTheMood)
{
    korvan::RiderHead* head = rider.body->head;
    head->SetMood(korvan::Head::FaceState::Shock);
    head->SetEmote(korvan::Head::FaceState::Wince, 0.2f);
    EXPECT_EQ(head->activeFace, korvan::Head::FaceState::Wince);
    EXPECT_TRUE(head->faces[3]->activeSelf());
    EXPECT_FALSE(head->faces[2]->activeSelf());
    head->SetMood(korvan::Head::FaceState::Happy); // hidden by the emote
    EXPECT_EQ(head->activeFace, korvan::Head::FaceState::Wince);
    // 13 frames of 1/60 second make about 0.217, just past the emote's 0.2. The face that then
    // appears is the mood set in the meantime, not the one from before the emote.
    Run(13);
    EXPECT_EQ(head->activeFace, korvan::Head::FaceState::Happy);
    EXPECT_FALSE(head->enabled());
    // A missing face is ignored.
    engine::Object::Destroy(head->faces[1]);
    // Cleared by hand so that the head meets a null entry, not a pointer to the destroyed object.
    head->faces[1] = nullptr;
    head->SetFace(korvan::Head::FaceState::Relief);
    EXPECT_EQ(head->activeFace, korvan::Head::FaceState::Happy);
}

} // namespace
