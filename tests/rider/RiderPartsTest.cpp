/*
 * Exercises parts that work around a rider: a head choosing what to look at, being carried by
 * another object, a hint that fades with distance, and a sound driven by a trigger zone. The
 * fixture builds a complete rider on a long road before each test. A test then moves objects or
 * the rider, advances time with Run, RunSeconds or a direct Step, and reads the resulting state.
 * The hooks on TrickHint are static and so shared between tests, which is why TearDown empties
 * them.
 */
#include "BodyTestSupport.h"

#include "course/TriggerZone.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Time.h"
#include "rider/AudioZone.h"
#include "rider/ILookAtConstraint.h"
#include "rider/RiderLookAt.h"
#include "rider/TrickHint.h"

using namespace bodytest;

namespace {

constexpr int INTEREST = 25;

// Records what the look-at code asks for. The counters matter as much as the target: setting the
// same target again leaves the pointer unchanged and shows only in sets.
class Constraint : public engine::Component, public korvan::ILookAtConstraint {
public:
    engine::Transform* target = nullptr;
    int sets = 0, clears = 0;
    void SetTarget(engine::Transform* t) override { target = t, ++sets; }
    void ClearTarget() override { target = nullptr, ++clears; }
};

class RiderPartsTest : public ridertest::RiderFixture {
protected:
    void SetUp() override
    {
        RiderFixture::SetUp();
        Road(-50.0f, 400.0f);
        rider = MakeWholeRider({0, 0, 0}, config);
    }

    void TearDown() override
    {
        // The colour hook set by the fade test refers to that test's local variables, which no
        // longer exist here. It has to go before any other hint could call it.
        korvan::TrickHint::meshVertexCount.Clear();
        korvan::TrickHint::setMeshColours.Clear();
        RiderFixture::TearDown();
    }

    WholeRider rider;
};

TEST_F(RiderPartsTest, HeadLooksAtTheNearestObjectInFront)
{
    engine::GameObject* head = FindDeep(rider.body->transform(), "Head")->gameObject();
    auto* constraint = head->AddComponent<Constraint>();
    auto* look = head->AddComponent<korvan::RiderLookAt>();
    look->layerOfInterest = engine::LayerMask(1 << INTEREST);
    const glm::vec3 h = head->transform()->position();
    // The distances from the head are about 9.1 for Far, 2 for Behind and, later, 4.1 for Near.
    // Behind is the closest throughout, so a choice by distance alone would fail the first check.
    engine::GameObject* far = Box("Far", h + glm::vec3(1, 0, 9), {1, 1, 1}, INTEREST);
    engine::GameObject* nearBehind = Box("Behind", h + glm::vec3(0, 0, -2), {1, 1, 1}, INTEREST);
    Run(2);
    EXPECT_EQ(constraint->target, far->transform());
    engine::GameObject* near = Box("Near", h + glm::vec3(-1, 0, 4), {1, 1, 1}, INTEREST);
    Run(2);
    EXPECT_EQ(constraint->target, near->transform());
    const int sets = constraint->sets;
    Run(5);
    EXPECT_EQ(constraint->sets, sets); // told only on a change
    engine::Object::Destroy(near);
    engine::Object::Destroy(far);
    Run(2);
    EXPECT_EQ(constraint->target, nullptr); // the one behind is never taken
    // The count covers the whole test, so switching from Far to Near must not have sent a clear in
    // between.
    EXPECT_EQ(constraint->clears, 1);
    (void)nearBehind;
}

TEST_F(RiderPartsTest, CarriedRiderBlendsToTheAttachPointAndStopsWhenDetached)
{
    engine::GameObject* carrier = engine::GameObject::Create("Helicopter");
    carrier->transform()->SetPosition({0.0f, 10.0f, 5.0f});
    rider.board->geometry.deckHeight = 0.1f;
    rider.korvan->Attach(carrier->transform(), 0.0f, {0.0f, -1.0f, 0.0f}, false);
    Run(1);
    // With a blend time of 0 the rider is at its final place after one frame. The deck height is
    // taken off the offset: -1.0 - 0.1 = -1.1 in y, local to the carrier.
    EXPECT_LT(glm::distance(rider.root->transform()->localPosition(), glm::vec3(0.0f, -1.1f, 0.0f)), 1e-4f);
    EXPECT_FALSE(rider.controller->enableMovement());
    rider.korvan->Detatch();
    EXPECT_EQ(rider.root->transform()->parent(), nullptr);
    EXPECT_TRUE(rider.controller->enableMovement());

    rider.korvan->Attach(carrier->transform(), 1.0f, {0.0f, -1.0f, 0.0f}, false);
    RunSeconds(0.5f);
    const glm::vec3 halfway = rider.root->transform()->position();
    // The one-second blend is cut about halfway. If it went on after the release, the next second
    // would carry the rider away from the stored position.
    rider.korvan->Detatch();
    RunSeconds(1.0f);
    EXPECT_LT(glm::distance(rider.root->transform()->position(), halfway), 1e-4f);

    // A carrier kept in another scene takes the rider into it; let go, the
    // rider is back in its own scene.
    engine::Scene* own = rider.root->scene();
    engine::Object::DontDestroyOnLoad(carrier);
    // Without two different scenes the comparisons below would hold even if the rider never
    // changed scene.
    ASSERT_NE(carrier->scene(), own);
    rider.korvan->Attach(carrier->transform(), 0.0f, {0.0f, -1.0f, 0.0f}, false);
    EXPECT_EQ(rider.root->scene(), carrier->scene());
    rider.korvan->Detatch();
    EXPECT_EQ(rider.root->scene(), own);
    EXPECT_TRUE(rider.root->activeInHierarchy());
    engine::Object::Destroy(carrier);
}

TEST_F(RiderPartsTest, TrickHintFadesInWithinRangeAndOutPastItsPivot)
{
    std::vector<engine::Color> last;
    int writes = 0;
    // Reporting three vertices lets the hint work without a mesh; it must then write three
    // colours, one for each.
    korvan::TrickHint::meshVertexCount.Set([](korvan::TrickHint&) { return size_t{3}; });
    korvan::TrickHint::setMeshColours.Set([&](korvan::TrickHint&, const std::vector<engine::Color>& c) {
        last = c;
        ++writes;
    });
    // The tuning is changed on a copy, so the fixture's own config keeps its values.
    auto cfg = std::make_shared<korvan::SkateMovementData>(*config);
    cfg->trickHintRange = 60.0f;
    cfg->trickHintFadeTime = 0.5f;
    cfg->trickHintColor = {1.0f, 0.5f, 0.0f, 0.8f};
    rider.controller->config = cfg;
    engine::GameObject* go = engine::GameObject::Create("Hint");
    go->transform()->SetPosition({0.0f, 0.0f, 100.0f});
    // Both hooks have to be in place by now, because the first colours, with alpha 0, are written
    // while the component is being added.
    auto* hint = go->AddComponent<korvan::TrickHint>();
    ASSERT_EQ(last.size(), 3u);
    EXPECT_FLOAT_EQ(last[0].a, 0.0f);
    EXPECT_FLOAT_EQ(last[0].g, 0.5f);
    rider.root->transform()->SetPosition({0.0f, 0.1f, 39.0f});
    hint->Step(0.25f);
    EXPECT_FLOAT_EQ(hint->time, 0.0f); // 61 before the pivot: not yet
    // The pivot is at z 100, so z 40 is exactly 60 away: the edge of the range already counts as
    // inside.
    rider.root->transform()->SetPosition({0.0f, 0.1f, 40.0f});
    hint->Step(0.25f);
    EXPECT_FLOAT_EQ(hint->time, 0.5f);
    // A step of 0.25 s over a fade time of 0.5 s gives 0.5, and half of the colour's alpha of 0.8
    // is 0.4.
    EXPECT_FLOAT_EQ(last[1].a, 0.4f);
    hint->Step(0.5f);
    // Another 0.5 s would add 1.0 to the 0.5 already reached, so this also checks that the value
    // stops at 1.
    EXPECT_FLOAT_EQ(hint->time, 1.0f);
    const int full = writes;
    hint->Step(0.5f);
    EXPECT_EQ(writes, full); // nothing written once faded in
    rider.root->transform()->SetPosition({0.0f, 0.1f, 100.5f});
    hint->Step(0.25f);
    EXPECT_FLOAT_EQ(hint->time, 0.5f);
}

} // namespace

namespace {

// The crowd ambience swells while its zone holds anything and fades after.
TEST_F(RiderPartsTest, AmbienceFadesInWhileItsZoneIsOccupiedAndOutAfter)
{
    engine::GameObject* node = engine::GameObject::Create("AmbientAudio");
    auto* source = node->AddComponent<engine::AudioSource>();
    auto* zone = node->AddComponent<korvan::TriggerZone>();
    auto* ambience = node->AddComponent<korvan::AudioZone>();
    ambience->SetClip(nullptr);
    EXPECT_FALSE(source->clip());
    EXPECT_FALSE(source->isPlaying());
    ambience->SetClip(engine::AudioClip::Create("Crowd", 1, 8000, std::vector<float>(8000, 0.1f)));
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(source->loop());
    EXPECT_EQ(source->volume(), 0.0f);
    RunSeconds(0.5f);
    EXPECT_EQ(source->volume(), 0.0f) << "nothing near";
    // The zone's map is filled by hand, so no collider has to enter it.
    zone->detectedEntities[node] = 1;
    RunSeconds(1.0f);
    // The rise is much faster than the fall: a second nearly fills the volume, while a second of
    // fading still leaves over a third.
    EXPECT_GT(source->volume(), 0.98f);
    zone->detectedEntities.clear();
    RunSeconds(1.0f);
    // Falling at 1 a second: about e^-1 of full after a second.
    EXPECT_NEAR(source->volume(), 0.37f, 0.04f);
}

} // namespace
