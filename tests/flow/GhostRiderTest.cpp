// The ghost of a race made from the game's own rider object: a loaded copy
// driven by the replay, marked a ghost through and through, touching
// nothing, dressed as the recorded rider was.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "flow/RunRider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTestSupport.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "replay/KorvanReplay.h"
#include "rider/Board.h"
#include "rider/Korvan.h"
#include "rider/Rider.h"
#include "rider/RiderHead.h"
#include "rider/SkateController.h"

namespace korvan {
namespace {

class GhostRiderTest : public physicstest::PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        RunRider::NameLayers();
        player = RunRider::Build({0.0f, 0.0f, 0.0f});
        Rider::loadCostume.Set([this](Rider& rider, const std::vector<int32_t>& parts) {
            dressed.push_back({&rider, parts});
            return int32_t{-1};
        });
        KorvanReplay::applyBoardSkin.Set(
            [this](Board& board, bool special, int index, const std::array<uint8_t, 3>& parts) {
                skins.push_back({&board, special, index, parts});
            });
    }
    void TearDown() override
    {
        Rider::loadCostume.Clear();
        KorvanReplay::applyBoardSkin.Clear();
        PhysicsFixture::TearDown();
    }

    struct Dressed {
        Rider* rider;
        std::vector<int32_t> parts;
    };
    struct Skin {
        Board* board;
        bool special;
        int index;
        std::array<uint8_t, 3> parts;
    };
    RunRider player;
    std::vector<Dressed> dressed;
    std::vector<Skin> skins;
};

TEST_F(GhostRiderTest, TheGhostIsALoadedCopyDrivenByTheReplayThatTouchesNothing)
{
    KorvanReplay replay;
    replay.CreateRecordingStreams();
    replay.characterIndex = 1;
    replay.costumePartsIndex = {3, 1, 4, 1};
    replay.usingSpecialBoard = false;
    replay.boardPartsIndex = {2, 0, 5};
    replay.SetupGhostKorvan(*player.korvan);

    Korvan* ghost = replay.ghostKorvan;
    ASSERT_NE(ghost, nullptr);
    ASSERT_NE(ghost, player.korvan);
    ASSERT_NE(ghost->gameObject(), player.root);
    ASSERT_TRUE(ghost->board() && ghost->rider() && ghost->movement() && ghost->rBody);
    EXPECT_NE(ghost->board(), player.board);
    EXPECT_NE(ghost->rider(), player.korvan->rider());

    // A ghost through and through: the rider object, its board (so its
    // board controller plays back instead of reading the input) and its body.
    EXPECT_TRUE(ghost->bGhost);
    EXPECT_TRUE(ghost->board()->bGhost());
    EXPECT_TRUE(ghost->rider()->bGhost);
    EXPECT_TRUE(ghost->movement()->bGhost());
    EXPECT_TRUE(replay.bGhost());
    // The player stays the player.
    EXPECT_FALSE(player.korvan->bGhost);
    EXPECT_FALSE(player.board->bGhost());
    EXPECT_FALSE(player.controller->bGhost());
    EXPECT_EQ(Korvan::Instance, player.korvan);

    // It touches nothing: kinematic limbs and board without collisions, no
    // collider of the rider object.
    ASSERT_FALSE(ghost->rider()->limbs.empty());
    for (engine::Rigidbody* limb : ghost->rider()->limbs) {
        EXPECT_TRUE(limb->isKinematic()) << limb->gameObject()->name();
        EXPECT_FALSE(limb->detectCollisions()) << limb->gameObject()->name();
    }
    EXPECT_TRUE(ghost->board()->rBody->isKinematic());
    EXPECT_FALSE(ghost->board()->rBody->detectCollisions());
    EXPECT_FALSE(ghost->rBody->detectCollisions());
    for (engine::Collider* c : ghost->gameObject()->GetComponents<engine::Collider>())
        EXPECT_FALSE(c->enabled());
    for (engine::Collider* c : player.root->GetComponents<engine::Collider>())
        EXPECT_TRUE(c->enabled()) << "the player's collider stays on";

    // Its body rides on its own object, not left at the world's origin nor
    // on the player's: the head follows the ghost's root.
    ASSERT_TRUE(ghost->rider()->transform()->parent());
    EXPECT_TRUE(ghost->rider()->transform()->IsChildOf(ghost->transform()));
    EXPECT_TRUE(ghost->board()->transform()->IsChildOf(ghost->transform()));
    ASSERT_TRUE(ghost->rider()->headXForm);
    const glm::vec3 head = ghost->rider()->headXForm->position();
    ghost->transform()->SetPosition(ghost->transform()->position() + glm::vec3(0.0f, 0.0f, 25.0f));
    EXPECT_NEAR(ghost->rider()->headXForm->position().z - head.z, 25.0f, 1e-3f);

    // The streams follow the ghost's parts.
    EXPECT_EQ(replay.target, ghost);
    ASSERT_TRUE(replay.korvanRecorder && replay.boardRecorder);
    EXPECT_EQ(replay.korvanRecorder->target, ghost->rBody);
    EXPECT_EQ(replay.boardRecorder->target, ghost->board()->rBody);
    ASSERT_TRUE(replay.ragdollRecorder);
    EXPECT_NE(replay.ragdollRecorder->upperRoot, nullptr);
    for (engine::Rigidbody* limb : player.korvan->rider()->limbs)
        EXPECT_NE(replay.ragdollRecorder->upperRoot, limb) << "the ghost's limbs, not the player's";

    // Dressed as recorded: costume parts, board parts, character face.
    ASSERT_EQ(dressed.size(), 1u);
    EXPECT_EQ(dressed[0].rider, ghost->rider());
    EXPECT_EQ(dressed[0].parts, (std::vector<int32_t>{3, 1, 4, 1}));
    ASSERT_EQ(skins.size(), 1u);
    EXPECT_EQ(skins[0].board, ghost->board());
    EXPECT_FALSE(skins[0].special);
    EXPECT_EQ(skins[0].parts, (std::array<uint8_t, 3>{2, 0, 5}));
    ASSERT_TRUE(ghost->rider()->head);
    EXPECT_EQ(ghost->rider()->head->currentCharacter, 1);

    // The ghost is an object of the scene: destroying it leaves the player whole.
    engine::Object::Destroy(ghost->gameObject());
    Step();
    ASSERT_TRUE(player.korvan->rider() && player.korvan->board());
    EXPECT_FALSE(player.korvan->bGhost);
}

// The ghost's recorded powerups, crash effects and end belong to the ghost:
// racing it never activates them in the player's run nor ends it.
TEST_F(GhostRiderTest, TheGhostsClaimsAndEndDoNotReachThePlayersRun)
{
    KorvanReplay replay;
    replay.CreateRecordingStreams();
    std::vector<int> claims;
    replay.AddPickupRecordingSystem([&](int index, float) { claims.push_back(index); });
    replay.pickups->AddClaimedPickup(0.1f, 1, 5.0f);
    std::vector<int> effects;
    replay.CreateCrashEffectRecordingSystem([&](int type, float) { effects.push_back(type); });
    replay.crashEffects->AddClaimedPickup(0.2f, 2, 3.0f);
    replay.endOfReplayTimestamp = 0.3f;
    int ends = 0;
    KorvanReplay::endGame.Set([&] { ++ends; });
    // As a race starts: the replay rewound, then its ghost made.
    replay.Reset();
    replay.SetupGhostKorvan(*player.korvan);
    replay.Start(0.0f);
    for (int f = 0; f < 60; ++f) {
        Step();
        replay.Update();
    }
    EXPECT_GT(replay.CurrentReplayTime(), 0.5f);
    EXPECT_TRUE(claims.empty());
    EXPECT_TRUE(effects.empty());
    EXPECT_EQ(ends, 0);
    // The same replay watched on the player's rider plays them, once each.
    KorvanReplay watched;
    watched.CreateRecordingStreams();
    watched.AddPickupRecordingSystem([&](int index, float) { claims.push_back(index); });
    watched.pickups->AddClaimedPickup(0.1f, 1, 5.0f);
    watched.CreateCrashEffectRecordingSystem([&](int type, float) { effects.push_back(type); });
    watched.crashEffects->AddClaimedPickup(0.2f, 2, 3.0f);
    watched.endOfReplayTimestamp = 0.3f;
    watched.SetupPlayerKorvan(player.korvan, false, false);
    watched.Start(0.0f);
    for (int f = 0; f < 60; ++f) {
        Step();
        watched.Update();
    }
    EXPECT_EQ(claims, (std::vector<int>{1}));
    EXPECT_EQ(effects, (std::vector<int>{2}));
    EXPECT_EQ(ends, 1);
    KorvanReplay::endGame.Clear();
}

TEST_F(GhostRiderTest, ApplyCostumeDressesARiderWithTheRecordedSpecialBoard)
{
    KorvanReplay replay;
    replay.characterIndex = 0;
    replay.costumePartsIndex = {0, 2, 0, 7};
    replay.usingSpecialBoard = true;
    replay.specialBoardsIndex = 4;
    replay.ApplyCostume(*player.korvan);
    ASSERT_EQ(skins.size(), 1u);
    EXPECT_EQ(skins[0].board, player.board);
    EXPECT_TRUE(skins[0].special);
    EXPECT_EQ(skins[0].index, 4);
    ASSERT_EQ(dressed.size(), 1u);
    EXPECT_EQ(dressed[0].parts, (std::vector<int32_t>{0, 2, 0, 7}));
    EXPECT_EQ(player.korvan->rider()->head->currentCharacter, 0);
}

} // namespace
} // namespace korvan
