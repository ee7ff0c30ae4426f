// The intro cut-scene: its takes by game time, the main light's flip, the
// street it generates and tears down, and the shots' board and rider.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Global.h"
#include "flow/IntroBoard.h"
#include "flow/IntroRider.h"
#include "flow/IntroSequence.h"
#include "flow/IntroShot.h"
#include "flow/IntroStage.h"
#include "course/CourseComponents.h"
#include "core/Layers.h"
#include "engine/scene/Templates.h"
#include "world/WorldComponents.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/Camera.h"
#include "engine/scene/Object.h"
#include <glm/geometric.hpp>
#include "course/WorldSection.h"
#include "engine/base/SeededRandom.h"
#include "engine/base/Time.h"
#include "engine/physics/PhysicsTestSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "shop/BoardSkin.h"

namespace korvan {
namespace {

// Fixture for the intro tests. Each test fills in the takes on an inactive root and then activates
// it, because activation is what starts the sequence. The two subscriptions log the game time of
// every start and end, so a test can check both how often an event was raised and when.
class IntroTest : public physicstest::PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        light = engine::GameObject::Create("Sun")->transform();
        // A yaw of 270 makes a half turn easy to tell apart: 270 + 180 = 450, which reads as 90.
        light->SetEulerAngles({50.0f, 270.0f, 0.0f});
        root = engine::GameObject::Create("introRoot");
        // Inactive before the component is added, so nothing plays until a test has set its takes
        // and activates the root.
        root->SetActive(false);
        intro = root->AddComponent<IntroSequence>();
        intro->mainLights = light;
        started = IntroSequence::onIntroStarted.Subscribe([this] { startedAt.push_back(engine::Time::GameTimeAsDouble()); });
        ended = IntroSequence::onIntroEnded.Subscribe([this] { endedAt.push_back(engine::Time::GameTimeAsDouble()); });
    }
    void TearDown() override
    {
        // The events are static and the handlers capture this fixture, so a subscription left in
        // place would outlive it and write into a dead object in a later test.
        IntroSequence::onIntroStarted.Unsubscribe(started);
        IntroSequence::onIntroEnded.Unsubscribe(ended);
        PhysicsFixture::TearDown();
    }

    // Makes an empty take under the root, hidden from the start. The sequence is what shows it, so
    // a take seen active means its turn has come.
    engine::GameObject* TakeObject(const char* name)
    {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetParent(root->transform(), false);
        go->SetActive(false);
        return go;
    }

    engine::Transform* light = nullptr;
    engine::GameObject* root = nullptr;
    IntroSequence* intro = nullptr;
    std::vector<double> startedAt, endedAt;
    engine::EventToken started = 0, ended = 0;
};

TEST_F(IntroTest, TakesFollowGameTimeAndTheLightTurnsForFlippedTakes)
{
    engine::GameObject* a = TakeObject("A");
    engine::GameObject* b = TakeObject("B");
    intro->takes = {{a, 2.0f, true}, {b, 3.0f, false}};
    // The counter is global, so it is compared with its value before the start rather than with
    // zero.
    const int dimmer = Global::dimmerCounter();
    const double t0 = engine::Time::GameTimeAsDouble();
    root->SetActive(true);
    EXPECT_TRUE(IntroSequence::isPlaying());
    EXPECT_EQ(Global::dimmerCounter(), dimmer + 1);

    double bShownAt = -1.0;
    // The loop leaves as soon as the end is raised. The cap of 480 frames keeps a sequence that
    // never ends from hanging the test; the ASSERT on endedAt below then reports it.
    for (int i = 0; i < 60 * 8 && endedAt.empty(); ++i) {
        Run(1);
        // Keeps only the first frame on which B is active; -1 means it has not been seen yet.
        if (bShownAt < 0.0 && b->activeSelf())
            bShownAt = engine::Time::GameTimeAsDouble();
        if (intro->takeIndex() == 0) {
            EXPECT_TRUE(intro->lightFlipped());
            EXPECT_NEAR(light->eulerAngles().y, 90.0f, 0.01f);
        }
    }
    // Each take starts on the first frame after the one before has had its
    // full duration: 1 s, 3 s and the end after 6 s.
    const float frame = physicstest::STEP;
    ASSERT_EQ(startedAt.size(), 1u);
    // One second of start delay, then 1 + 2 = 3 for B and 3 + 3 = 6 for the end. The lower bounds
    // are strict, since no change may come before its time is used up.
    EXPECT_GT(startedAt[0] - t0, 1.0f);
    // Each change can land up to a frame late and the next take counts from there, so the lateness
    // adds up: one frame allowed here, two for B, three for the end, each with half a frame of
    // slack.
    EXPECT_LE(startedAt[0] - t0, 1.0f + frame * 1.5f);
    EXPECT_GT(bShownAt - t0, 3.0f);
    EXPECT_LE(bShownAt - t0, 3.0f + frame * 2.5f);
    ASSERT_EQ(endedAt.size(), 1u);
    EXPECT_GT(endedAt[0] - t0, 6.0f);
    EXPECT_LE(endedAt[0] - t0, 6.0f + frame * 3.5f);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(root->activeSelf());
    EXPECT_FALSE(IntroSequence::isPlaying());
    EXPECT_EQ(Global::dimmerCounter(), dimmer);
    // The unflipped take turned the light back.
    EXPECT_FALSE(intro->lightFlipped());
    EXPECT_NEAR(light->eulerAngles().y, 270.0f, 0.01f);

    // Two flips in a row turn it once.
    intro->SetLightingFlipped(true);
    // Were the second call to turn the light again, the yaw would be back at 270 instead of 90.
    intro->SetLightingFlipped(true);
    EXPECT_NEAR(light->eulerAngles().y, 90.0f, 0.01f);
}

TEST_F(IntroTest, TheStreetIsGeneratedFromTheFixedSeedAndTornDownOnASkip)
{
    engine::GameObject* street = engine::GameObject::Create("Street");
    street->transform()->SetParent(root->transform(), false);
    auto* section = street->AddComponent<WorldSection>();
    int32_t drawn = -1;
    int teardowns = 0;
    section->OnGenerate([&drawn](const std::shared_ptr<engine::SeededRandom>& rng) { drawn = rng->Next(); });
    section->OnTearDown([&teardowns] { ++teardowns; });
    intro->takes = {{TakeObject("A"), 2.0f, false}, {TakeObject("B"), 2.0f, false}};

    root->SetActive(true);
    EXPECT_EQ(intro->worldSection(), section);
    EXPECT_EQ(section->seed, IntroSequence::STREET_SEED);
    // A fresh generator with the same seed gives the same first number, so equality shows that the
    // street got that seed and that nothing drew from the generator before this callback. No frame
    // has run yet: activation itself generates the street.
    EXPECT_EQ(drawn, engine::SeededRandom(IntroSequence::STREET_SEED).Next());
    // 1.5 s is past the one second delay and well inside the first take, which would last until 3
    // s, so the skip below cuts a running take.
    RunSeconds(1.5f);
    ASSERT_EQ(startedAt.size(), 1u);

    // The run skips: the object is deactivated before the last take.
    root->SetActive(false);
    // Checked without running a frame, so the teardown and the end event must both happen within
    // the deactivation itself.
    EXPECT_EQ(teardowns, 1);
    EXPECT_FALSE(section->isGenerated());
    EXPECT_EQ(endedAt.size(), 1u);
    EXPECT_FALSE(IntroSequence::isPlaying());
    // Nothing is raised or torn down twice.
    Run(60 * 5);
    EXPECT_EQ(endedAt.size(), 1u);
    EXPECT_EQ(teardowns, 1);
}

TEST_F(IntroTest, TheShotsBoardAndRiderStandOnTheBoardsRealHeightAfterTheirDelay)
{
    engine::GameObject* shot = engine::GameObject::Create("Shot");
    // Kept inactive while it is put together, so both delays count from the activation below with
    // every part in place.
    shot->SetActive(false);
    engine::GameObject* boardObject = engine::GameObject::Create("Board");
    boardObject->transform()->SetParent(shot->transform(), false);
    auto* skin = boardObject->AddComponent<BoardSkin>();
    skin->deck.height = 0.04f;
    skin->trucks.height = 0.1f;
    auto* board = boardObject->AddComponent<IntroBoard>();
    board->delay = 0.5f;
    board->offset = {0.0f, 0.0f, 0.2f};
    board->flipBoard = true;
    engine::GameObject* riderObject = engine::GameObject::Create("Rider");
    riderObject->transform()->SetParent(shot->transform(), false);
    auto* rider = riderObject->AddComponent<IntroRider>();
    rider->delay = 1.0f;
    shot->AddComponent<IntroShot>();
    shot->SetActive(true);

    // The checks fall on either side of the delays: at 0.25 s nothing has moved, at 0.75 s only
    // the board (delay 0.5), at 1.75 s the rider too (delay 1.0).
    RunSeconds(0.25f);
    EXPECT_EQ(boardObject->transform()->localPosition(), glm::vec3(0.0f));
    RunSeconds(0.5f);
    // 0.05 is half the trucks' height of 0.1. The rider's 0.09 further down is that plus the
    // deck's 0.04.
    EXPECT_NEAR(boardObject->transform()->localPosition().y, 0.05f, 1e-5f);
    // The offset stays at +0.2 although the board is turned by 180 degrees, so the flip does not
    // turn the offset with it.
    EXPECT_NEAR(boardObject->transform()->localPosition().z, 0.2f, 1e-5f);
    EXPECT_NEAR(boardObject->transform()->localEulerAngles().y, 180.0f, 0.01f);
    EXPECT_EQ(riderObject->transform()->localPosition(), glm::vec3(0.0f));
    RunSeconds(1.0f);
    EXPECT_NEAR(riderObject->transform()->localPosition().y, 0.09f, 1e-5f);
    // Each is placed once.
    RunSeconds(1.0f);
    // Adding the height a second time would give 0.10.
    EXPECT_NEAR(boardObject->transform()->localPosition().y, 0.05f, 1e-5f);
}

} // namespace
} // namespace korvan

namespace korvan {
namespace {

// The intro the game plays comes from its packaged template: its takes in
// order (pointing at the copy's own objects), each camera facing its
// subject, the intro street added and the actors dressed.
TEST_F(IntroTest, TheIntroIsBuiltFromItsTemplate)
{
    // The street's kinds, as the splash registers them for the game.
    Layers::NameAll();
    RegisterCourseComponents();
    RegisterWorldComponents();
    engine::GltfImporter::Install();
    std::string error;
    // The street template has to be loaded before Build, which puts the street into the intro; on
    // failure the loader's error text is printed.
    ASSERT_TRUE(engine::Templates::Load(IntroStage::STREET_TEMPLATE, &error)) << error;
    engine::GameObject* built = IntroStage::Build(light);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->name(), "introRoot");
    EXPECT_FALSE(built->activeSelf());
    EXPECT_EQ(built->transform()->parent(), nullptr);
    auto* sequence = built->GetComponent<IntroSequence>();
    ASSERT_TRUE(sequence);
    EXPECT_EQ(sequence->mainLights, light);
    EXPECT_FLOAT_EQ(sequence->startDelay, 1.0f);
    // An ASSERT, because the loop below indexes three takes.
    ASSERT_EQ(sequence->takes.size(), 3u);
    struct Want {
        const char* name;
        float duration;
        glm::vec3 eye, look;
    } want[] = {
        {"Take_Street", 1.5f, {-392.0f, 9.0f, -6.0f}, {-400.0f, 0.0f, 18.0f}},
        {"Take_Board", 1.0f, {-398.6f, 0.6f, 4.4f}, {-400.0f, 0.1f, 6.0f}},
        {"Take_Rider", 1.5f, {-397.0f, 1.6f, 11.0f}, {-400.0f, 1.2f, 8.0f}},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(want[i].name);
        engine::GameObject* take = sequence->takes[i].takeParent.Get();
        ASSERT_TRUE(take);
        EXPECT_EQ(take->name(), want[i].name);
        EXPECT_EQ(take->transform()->parent(), built->transform()) << "the copy's take, not the template's";
        EXPECT_FLOAT_EQ(sequence->takes[i].duration, want[i].duration);
        EXPECT_FALSE(sequence->takes[i].flipMainLight);
        engine::Transform* camera = take->transform()->Find("Camera");
        ASSERT_TRUE(camera && camera->gameObject()->GetComponent<engine::Camera>());
        // Only the direction from eye to look is used. For Take_Board the difference is (-1.4,
        // -0.5, 1.6), of length about 2.18, giving roughly (-0.64, -0.23, 0.73).
        const glm::vec3 facing = glm::normalize(want[i].look - want[i].eye);
        // A dot product above 0.999 between unit vectors allows about 2.5 degrees of deviation.
        EXPECT_GT(glm::dot(camera->forward(), facing), 0.999f);
    }
    ASSERT_TRUE(built->transform()->Find("IntroStreet"));
    // The built intro is still inactive, so the searches pass true to take in inactive objects.
    EXPECT_TRUE(built->GetComponentInChildren<WorldSection>(true));
    for (IntroBoard* board : built->GetComponentsInChildren<IntroBoard>(true))
        EXPECT_TRUE(board->gameObject()->GetComponent<BoardSkin>());
    EXPECT_EQ(built->GetComponentsInChildren<IntroRider>(true).size(), 1u);
    engine::Object::Destroy(built);
}

} // namespace
} // namespace korvan
