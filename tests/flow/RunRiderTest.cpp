#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "core/GameData.h"
#include "core/Global.h"
#include "flow/RunRider.h"
#include "engine/animation/Animator.h"
#include "engine/io/Resources.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/audio/AudioSource.h"
#include "rider/AudioZone.h"
#include "rider/Board.h"
#include "rider/Korvan.h"
#include "rider/Rider.h"
#include "rider/SkateController.h"
#include "rider/TrickState.h"
#include "shop/BoardSkin.h"
#include "shop/CharacterDataSet.h"
#include "shop/CostumeDataSet.h"
#include "shop/DeckDataSet.h"
#include "shop/TruckDataSet.h"

namespace korvan {
namespace {

void UseShippedContent()
{
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    Global::ResetCachesForTesting();
    CostumeDataSet::ResetInstance<CostumeDataSet>();
    CharacterDataSet::ResetInstance();
    engine::GltfImporter::Install();
    GameData::current = std::make_unique<GameData>();
}

// The run's rider drawn off-screen from the front: a camera 3.2 units ahead
// of it at chest height, looking back at it.
class RunRiderTest : public enginetest::GlFixture {
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        if (IsSkipped())
            return;
        UseShippedContent();
        RunRider::NameLayers();
    }
    void TearDown() override
    {
        GlFixture::TearDown();
        GameData::current.reset();
    }

    // A bone of the rider body; fails the test without it.
    engine::Transform* Bone(const RunRider& r, const char* name) const
    {
        engine::Transform* bone = r.riderSpawn->GetComponentInChildren<Rider>(true)->transform()->Find(name);
        if (!bone)
            throw std::runtime_error(std::string("no bone ") + name);
        return bone;
    }
};

bool IsBackground(const engine::Color32& c) { return c.r < 12 && c.g < 12 && c.b < 12; }

TEST_F(RunRiderTest, TheRunsRiderRidesItsSavedBoardInARidingPose)
{
    engine::Camera* camera = AddCamera({0.0f, 1.1f, 3.2f}, {0.0f, 0.9f, 0.0f});
    auto* sun = engine::GameObject::Create("Sun");
    sun->transform()->SetRotation(glm::quat(glm::radians(glm::vec3(50.0f, 180.0f, 0.0f))));
    sun->AddComponent<engine::Light>()->type = engine::Light::Type::Directional;
    RunRider r = RunRider::Build(glm::vec3(0.0f));
    ASSERT_NE(r.korvan, nullptr);

    // The character's run animation set, its trick states known by name.
    auto* animator = r.root->transform()->Find("Character")->gameObject()->GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_TRUE(animator->hasController());
    EXPECT_EQ(r.controller->animator, animator);
    EXPECT_NE(animator->GetBehaviour<TrickState>(), nullptr);

    // The saved board: its deck and trucks models, its sizes from their items.
    auto* skin = r.board->GetComponent<BoardSkin>();
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(skin->deckObj, nullptr);
    ASSERT_NE(skin->trucksObj, nullptr);
    EXPECT_TRUE(r.board->loaded);
    EXPECT_FLOAT_EQ(r.board->deckHeight(), DeckDataSet::instance()->GetData(0)->height);
    EXPECT_FLOAT_EQ(r.board->truckHeight(), TruckDataSet::instance()->GetData(0)->height);
    EXPECT_GT(r.board->frontTruckOffset(), 0.1f);
    EXPECT_LT(r.board->rearTruckOffset(), -0.1f);
    // The dressed body: skinned parts on its own bones, a ragdoll limb per body box.
    EXPECT_GE(r.riderSpawn->gameObject()->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true).size(), 4u);
    EXPECT_EQ(r.riderSpawn->GetComponentInChildren<Rider>(true)->limbs.size(), 11u);
    // The crowd ambience carries the theme's clip, silent with nobody near.
    Rider* body = r.riderSpawn->GetComponentInChildren<Rider>(true);
    ASSERT_NE(body->ambientAudio, nullptr);
    ASSERT_TRUE(body->ambientAudio->audioSource->clip());
    EXPECT_EQ(body->ambientAudio->audioSource->volume(), 0.0f);

    // The rider faces +z: its left side is at -x (the engine's left-handed frame).
    EXPECT_LT(Bone(r, "MiddleSpine/UpperArmLeft")->position().x, Bone(r, "MiddleSpine/UpperArmRight")->position().x);
    EXPECT_LT(Bone(r, "Pelvis/UpperLegLeft")->position().x, Bone(r, "Pelvis/UpperLegRight")->position().x);
    Step(30);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Skate"));
    // Arms hang: each hand below its shoulder and nearer the body than a
    // straight arm would reach; knees bent.
    for (const char* side : {"Left", "Right"}) {
        const glm::vec3 shoulder = Bone(r, (std::string("MiddleSpine/UpperArm") + side).c_str())->position();
        const glm::vec3 hand =
            Bone(r, (std::string("MiddleSpine/UpperArm") + side + "/LowerArm" + side + "/Hand" + side).c_str())
                ->position();
        EXPECT_LT(hand.y, shoulder.y - 0.3f) << side;
        EXPECT_LT(std::abs(hand.x - shoulder.x), 0.35f) << side;
        const glm::vec3 hip = Bone(r, (std::string("Pelvis/UpperLeg") + side).c_str())->position();
        const glm::vec3 ankle =
            Bone(r, (std::string("Pelvis/UpperLeg") + side + "/LowerLeg" + side + "/Foot" + side).c_str())->position();
        EXPECT_LT(glm::distance(hip, ankle), 0.78f) << side << ": the knee is bent";
        // Standing on the deck.
        EXPECT_NEAR(ankle.y - r.root->transform()->position().y, r.board->deckHeight() + RunRider::ANKLE_HEIGHT, 0.03f)
            << side;
    }

    auto frame = Frame();
    ASSERT_TRUE(frame);
    auto pixel = [&](const glm::vec3& world) {
        const glm::vec3 s = camera->WorldToScreenPoint(world);
        return frame->GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    const glm::vec3 at = r.root->transform()->position();
    // Where straight-out arms would be, beside the shoulders, is empty; the
    // torso and the hanging forearms are drawn.
    for (float side : {-1.0f, 1.0f}) {
        EXPECT_TRUE(IsBackground(pixel(at + glm::vec3(0.62f * side, 1.48f, 0.0f)))) << side;
        const glm::vec3 hand = Bone(r, side < 0.0f ? "MiddleSpine/UpperArmLeft/LowerArmLeft"
                                                   : "MiddleSpine/UpperArmRight/LowerArmRight")
                                   ->TransformPoint({0.12f * side, 0.0f, 0.0f});
        EXPECT_FALSE(IsBackground(pixel(hand))) << side;
    }
    EXPECT_FALSE(IsBackground(pixel(Bone(r, "MiddleSpine")->position())));
    // The deck's nose ahead of the feet, and a front wheel below it.
    const float deckTop = r.board->deckHeight();
    EXPECT_FALSE(IsBackground(pixel(at + glm::vec3(0.0f, deckTop - 0.01f, 0.36f)))) << "the deck";
    EXPECT_FALSE(IsBackground(pixel(r.board->frontTruck->TransformPoint({0.09f, -0.75f * r.board->truckHeight(), 0.0f}))))
        << "a wheel";

    // A grind sprays sparks from under the board for as long as it lasts.
    ASSERT_NE(r.board->grindSparks, nullptr);
    EXPECT_FALSE(r.board->grindSparks->isEmitting());
    r.board->StartSparks();
    Step(20);
    EXPECT_GT(r.board->grindSparks->particleCount(), 10);
    r.board->StopSparks();
    EXPECT_FALSE(r.board->grindSparks->isEmitting());
    Step(60);
    EXPECT_EQ(r.board->grindSparks->particleCount(), 0);
}

// A skin that rebuilds its parts after loading (a watched run or a ghost
// dresses its board in the recorded one) takes the board along: it turns the
// new trucks and stands on the new parts' sizes, not on the destroyed ones.
TEST_F(RunRiderTest, TheBoardFollowsItsSkinWhenTheSkinRebuildsItsParts)
{
    RunRider r = RunRider::Build(glm::vec3(0.0f));
    auto* skin = r.board->GetComponent<BoardSkin>();
    ASSERT_NE(skin, nullptr);
    ASSERT_GT(DeckDataSet::instance()->Length(), 1);
    ASSERT_GT(TruckDataSet::instance()->Length(), 1);
    engine::GameObject* oldTrucks = skin->trucksObj;
    skin->SetPart(BoardSkin::Trucks, 1);
    skin->SetPart(BoardSkin::Deck, 1);
    ASSERT_NE(skin->trucksObj, oldTrucks);
    ASSERT_NE(skin->frontTruck, nullptr);
    EXPECT_EQ(r.board->frontTruck, skin->frontTruck);
    EXPECT_EQ(r.board->rearTruck, skin->rearTruck);
    EXPECT_EQ(r.board->frontTruck->parent(), skin->trucksObj->transform());
    EXPECT_FLOAT_EQ(r.board->deckHeight(), DeckDataSet::instance()->GetData(1)->height);
    EXPECT_FLOAT_EQ(r.board->truckHeight(), TruckDataSet::instance()->GetData(1)->height);
    EXPECT_FLOAT_EQ(r.board->frontTruckOffset(), DeckDataSet::instance()->GetData(1)->frontTruckOffset);

    // The old parts are gone; the board rides on and leans the new trucks.
    Step(5);
    r.board->SetTurn(0.2f);
    EXPECT_GT(std::abs(r.board->frontTruck->localEulerAngles().y - 0.0f), 1.0f);
}

} // namespace
} // namespace korvan
