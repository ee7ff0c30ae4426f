/*
 * Throws riders and boards off in crashes and checks the launch speeds, the reactions of player
 * and ghost, the way the ragdoll settles and the return to the start state on a revive. A crash
 * goes through the controller for a whole rider or straight to the body when a body stands alone,
 * and frames are then run until the body reports rest. What the crash tells the rest of the game
 * arrives through static hooks, which the fixture fills with counters. Since those hooks outlive a
 * single test, they have to be emptied before the next one.
 */
#include "BodyTestSupport.h"

#include "engine/base/Time.h"
#include "rider/PhysicsTools.h"

using namespace bodytest;
using korvan::CrashType;

namespace {

// Captures the crash hooks in plain counters. The closures hold this fixture's address, so
// TearDown clears the hooks before the base fixture is taken down; a hook left set would be called
// into a fixture that no longer exists.
class RiderCrashTest : public ridertest::RiderFixture {
protected:
    void SetUp() override
    {
        RiderFixture::SetUp();
        engine::LayerMask::SetLayerName(KORVAN_LAYER, "Korvan");
        engine::LayerMask::SetLayerName(RIDER_LAYER, "Rider");
        engine::LayerMask::SetLayerName(BOARD_LAYER, "Board");
        engine::LayerMask::SetLayerName(ATTACH_LAYER, "KorvanAttach");
        korvan::Korvan::enterCrashState.Set([this] { ++crashStates; });
        korvan::Korvan::cancelAllPowerups.Set([this] { ++powerupCancels; });
        korvan::Korvan::notifyCrashed.Set([this](CrashType t) { notices.push_back(t); });
        // Answers true just for an object named Bus, as a vehicle with a handbrake would, and
        // keeps the last state asked for, so a test can see the brake go on at the crash and off
        // at the revive.
        korvan::Korvan::vehicleHandbrake.Set([this](engine::GameObject& go, bool on) {
            if (go.name() != "Bus")
                return false;
            handbrake = on;
            return true;
        });
    }

    void TearDown() override
    {
        korvan::Korvan::enterCrashState.Clear();
        korvan::Korvan::cancelAllPowerups.Clear();
        korvan::Korvan::notifyCrashed.Clear();
        korvan::Korvan::vehicleHandbrake.Clear();
        // Tests set runKorvan with closures over their own local riders, so it is cleared here for
        // all of them. Clearing onBecameRested also matters to what runs next: a body at rest
        // behaves differently when a listener is present.
        korvan::Korvan::runKorvan.Clear();
        korvan::Rider::onBecameRested.Clear();
        RiderFixture::TearDown();
    }

    int crashStates = 0;
    int powerupCancels = 0;
    std::vector<CrashType> notices;
    bool handbrake = false;
};

TEST_F(RiderCrashTest, EjectionAndBoardThrowByCrashType)
{
    korvan::Rider body;
    struct Case {
        CrashType type;
        glm::vec3 velocity;
        glm::vec3 ejected;
        glm::vec3 board;
    };
    // Landing and Vehicle add a lift of 2.5 plus the speed divided by 3.3, taken over the whole
    // vector: {0, -5, 10} has speed 11.18, so y becomes -5 + 2.5 + 3.39 = 0.89. Skid adds the 2.5
    // alone, while Hydrant and Fall scale the velocity by 0.3 and 0.5 with no lift. The board
    // keeps a fifth of the velocity on a skid and otherwise takes one and a half times the forward
    // speed; the Vehicle row shows that a downward part is dropped. With zero velocity the body
    // still gets its lift and the board stays still.
    const Case cases[] = {
        {CrashType::Skid, {0, 0, 10}, {0, 2.5f, 13}, {0, 0, 2}},
        {CrashType::Skid, {0, 2, 10}, {0, 4.5f, 13}, {0, 0.4f, 2}},
        {CrashType::Landing, {0, 0, 10}, {0, 2.5f + 10.0f / 3.3f, 10}, {0, 0, 15}},
        {CrashType::Hydrant, {0, 0, 10}, {0, 0, 3}, {0, 0, 15}},
        {CrashType::Fall, {0, 0, 10}, {0, 0, 5}, {0, 0, 15}},
        {CrashType::Vehicle, {0, -5, 10}, {0, -5 + 2.5f + std::sqrt(125.0f) / 3.3f, 10}, {0, 0, 15}},
        {CrashType::OutOfBounds, {0, 0, 0}, {0, 2.5f, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const glm::vec3 e = body.EjectionVelocity(c.velocity, c.type);
        const glm::vec3 b = korvan::Board::CrashVelocity(c.velocity, c.type);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(e[i], c.ejected[i], 1e-4f);
            EXPECT_NEAR(b[i], c.board[i], 1e-4f);
        }
    }
}

TEST_F(RiderCrashTest, LimbsAreCollectedDepthFirst)
{
    engine::GameObject* holder = engine::GameObject::Create("Holder");
    engine::GameObject* bodyObject = MakeBody(holder->transform());
    bodyObject->SetActive(true);
    auto* body = bodyObject->GetComponent<korvan::Rider>();
    // The sizes must match before the loop indexes both lists by the same i. The order is part of
    // the check: a limb found at another index fails even when the set of limbs is right.
    ASSERT_EQ(body->limbs.size(), Bones().size());
    for (size_t i = 0; i < Bones().size(); ++i)
        EXPECT_EQ(body->limbs[i]->gameObject()->name(), Bones()[i].name) << i;
    ASSERT_NE(body->leftHand, nullptr);
    ASSERT_NE(body->rightHand, nullptr);
    EXPECT_EQ(body->leftHand->gameObject()->name(), "HandLeft");
    ASSERT_NE(body->head, nullptr);
    EXPECT_NE(body->stars, nullptr);
    EXPECT_FALSE(body->stars->activeSelf());
    // No rider object above: the body counts as a ghost.
    EXPECT_TRUE(body->bGhost);
    for (engine::Rigidbody* limb : body->limbs)
        EXPECT_TRUE(limb->isKinematic());
}

TEST_F(RiderCrashTest, PlayerAndGhostCrashReactions)
{
    Road(-50.0f, 200.0f);
    WholeRider player = MakeWholeRider({0, 0, 0}, config, "Player");
    WholeRider ghost = MakeWholeRider({3, 0, 0}, config, "Ghost");
    ghost.korvan->bGhost = true;
    korvan::Korvan::runKorvan.Set([&] { return player.korvan; });
    // The ghost was built second, so this also shows that building another rider does not take
    // over Instance. The reactions below depend on it being the player.
    ASSERT_EQ(korvan::Korvan::Instance, player.korvan);
    player.controller->EnableMovement(true);
    ghost.controller->EnableMovement(true);
    Run(5);

    // A ghost's crash: the ghost reacts as a ghost (vehicle only), the
    // player not at all.
    engine::GameObject* bus = Box("Bus", {3, 1, 10}, {2, 2, 4});
    // The ghost's body stays on the board, but the hit vehicle is remembered and its handbrake
    // pulled, which is why the revive further down has something to release.
    ghost.controller->Crash(CrashType::Vehicle, bus);
    EXPECT_FALSE(ghost.body->isEjected);
    EXPECT_EQ(ghost.korvan->hitVehicle, bus);
    EXPECT_TRUE(handbrake);
    EXPECT_FALSE(player.body->isEjected);
    EXPECT_TRUE(player.controller->enableMovement());
    EXPECT_EQ(crashStates, 0);
    EXPECT_EQ(powerupCancels, 0);
    EXPECT_TRUE(notices.empty());

    // The player's crash: the whole reaction, once.
    player.controller->Crash(CrashType::Landing, nullptr);
    EXPECT_TRUE(player.body->isEjected);
    EXPECT_EQ(player.body->transform()->parent(), nullptr);
    EXPECT_EQ(player.body->crashedBy, CrashType::Landing);
    for (engine::Rigidbody* limb : player.body->limbs)
        EXPECT_FALSE(limb->isKinematic());
    EXPECT_FALSE(player.board->enabled());
    EXPECT_EQ(player.board->transform()->parent(), nullptr);
    EXPECT_FALSE(player.board->rBody->isKinematic());
    EXPECT_FALSE(player.controller->enableMovement());
    // Both riders report to the same static hooks, so a count of exactly one after two crashes
    // means that the ghost's crash added nothing and the player's was announced once.
    EXPECT_EQ(crashStates, 1);
    EXPECT_EQ(powerupCancels, 1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], CrashType::Landing);
    EXPECT_FALSE(player.korvan->rBody->detectCollisions());
    EXPECT_EQ(player.korvan->hitVehicle, nullptr);
    EXPECT_EQ(player.body->head->moodFace, korvan::Head::FaceState::Shock);

    // The revive puts everything back; the vehicle's handbrake goes off.
    ghost.korvan->Revive(nullptr);
    EXPECT_FALSE(handbrake);
    EXPECT_EQ(ghost.korvan->hitVehicle, nullptr);
    player.korvan->Revive(nullptr);
    EXPECT_FALSE(player.body->isEjected);
    EXPECT_EQ(player.body->transform()->parent(), player.riderSpawn);
    EXPECT_EQ(player.board->transform()->parent(), player.boardSpawn);
    EXPECT_TRUE(player.board->enabled());
    EXPECT_TRUE(player.korvan->rBody->detectCollisions());
    for (engine::Rigidbody* limb : player.body->limbs)
        EXPECT_TRUE(limb->isKinematic());
}

TEST_F(RiderCrashTest, ThrownRagdollComesToRestForEveryCrashType)
{
    for (CrashType type : {CrashType::Landing, CrashType::Skid, CrashType::Hydrant, CrashType::Fall,
                           CrashType::Vehicle, CrashType::Pedestrian, CrashType::Environment}) {
        SCOPED_TRACE(static_cast<int>(type));
        engine::GameObject* ground = Ground();
        engine::GameObject* holder = engine::GameObject::Create("Holder");
        engine::GameObject* bodyObject = MakeBody(holder->transform());
        bodyObject->SetActive(true);
        auto* body = bodyObject->GetComponent<korvan::Rider>();
        // A body of a rider object counts for rests; this one has none.
        body->bGhost = false;
        int rests = 0;
        // The closure refers to this round's rests, so the token has to be unsubscribed before the
        // round ends; otherwise the next body's rest would write to a variable that is gone.
        const engine::EventToken token = korvan::Rider::onBecameRested.Subscribe([&] { ++rests; });
        Run(2);
        body->Crash({0.0f, 0.0f, 10.0f}, type);
        EXPECT_TRUE(body->isTwisting());
        Run(30);
        EXPECT_FALSE(body->isTwisting());
        int frames = 0;
        // The frame limit ends the wait for a body that never settles, and the count below then
        // fails with 0 instead of the test hanging. A second notice within the same frame would
        // fail it too.
        while (rests == 0 && frames < 60 * 12) {
            Run(1);
            ++frames;
        }
        EXPECT_EQ(rests, 1);
        EXPECT_TRUE(body->allLimbsRested());
        EXPECT_TRUE(body->korvanAtRest);
        // With a listener there is no roll-around and no stars.
        EXPECT_FALSE(body->isRollingAround());
        EXPECT_FALSE(body->starsShowing);
        const glm::vec3 p = body->pelvis->position();
        EXPECT_GT(p.y, -0.5f);
        EXPECT_LT(p.y, 1.5f);
        korvan::Rider::onBecameRested.Unsubscribe(token);
        engine::Object::Destroy(holder);
        // The body is destroyed by itself because destroying the holder does not reach a body that
        // has been detached from it. The frame run afterwards lets the old objects go before the
        // next round builds its own at the same place.
        engine::Object::Destroy(bodyObject);
        engine::Object::Destroy(ground);
        Run(1);
    }
}

TEST_F(RiderCrashTest, EveryThrowAfterALoadOrReviveLandsOnTheStreetAndRests)
{
    // The game's step; the street in 1 m thick tiles like course sections.
    engine::Time::SetFixedDeltaTime(1.0f / 30.0f);
    Road(-50.0f, 600.0f);
    WholeRider player = MakeWholeRider({0, 0, 0}, config, "Player");
    korvan::Korvan::runKorvan.Set([&] { return player.korvan; });
    player.korvan->Load();
    int rests = 0;
    const engine::EventToken token = korvan::Rider::onBecameRested.Subscribe([&] { ++rests; });
    // The load put body and board on their spawns; the revive does it again.
    for (int throwing = 0; throwing < 2; ++throwing) {
        SCOPED_TRACE(throwing);
        if (throwing > 0) {
            player.korvan->Revive(nullptr);
            // The rider ran on during the first throw's frames, so it is put back at the start and
            // grounded. Both throws then begin from the same state and can be held to the same
            // limits.
            player.root->transform()->SetPosition({0.0f, ridertest::TRUCK_HEIGHT, 0.0f});
            player.controller->Ground();
        }
        Run(5);
        player.controller->velocity = {0.0f, 0.0f, 17.5f};
        player.controller->Crash(CrashType::Landing, nullptr);
        // Checked right after the crash, when limbs and board have just been freed: a collider
        // that the load or revive left with another body, or attached twice, shows up here as a
        // count other than 1.
        for (engine::Rigidbody* limb : player.body->limbs)
            EXPECT_EQ(limb->attachedColliders().size(), 1u) << limb->gameObject()->name();
        EXPECT_EQ(player.board->rBody->attachedColliders().size(), 1u);
        // The lowest points are tracked through the whole flight, since a body that dips through
        // the street and is pushed out again would look fine at its resting place. The large start
        // value lets the first frame's height replace it.
        float lowestPelvis = 1e9f;
        float lowestBoard = 1e9f;
        int frames = 0;
        while (!player.body->korvanAtRest && frames < 60 * 8) {
            Run(1);
            ++frames;
            lowestPelvis = std::min(lowestPelvis, player.body->pelvis->position().y);
            lowestBoard = std::min(lowestBoard, player.board->transform()->position().y);
        }
        EXPECT_TRUE(player.body->korvanAtRest);
        // The counter runs on across both throws, so 1 and then 2 are expected: one notice per
        // throw, with the revive in between making the body able to report rest again.
        EXPECT_EQ(rests, throwing + 1);
        EXPECT_GT(lowestPelvis, -0.1f);
        EXPECT_GT(lowestBoard, -0.1f);
        EXPECT_GT(player.body->pelvis->position().z, 5.0f) << "thrown forward";
    }
    korvan::Rider::onBecameRested.Unsubscribe(token);
}

TEST_F(RiderCrashTest, ARevivedBoardCarriesNoSpinIntoTheNextThrow)
{
    engine::Time::SetFixedDeltaTime(1.0f / 30.0f);
    Road(-50.0f, 600.0f);
    WholeRider player = MakeWholeRider({0, 0, 0}, config, "Player");
    korvan::Korvan::runKorvan.Set([&] { return player.korvan; });
    player.korvan->Load();
    Run(5);
    player.controller->velocity = {0.0f, 0.0f, 17.5f};
    player.controller->Crash(CrashType::Landing, nullptr);
    // The spin is set by hand so that the test does not depend on how much the crash itself
    // happens to give. The assertion two frames later makes sure there is still a spin for the
    // revive to remove.
    player.board->rBody->SetAngularVelocity({0.0f, 6.0f, 3.0f});
    Run(2);
    ASSERT_GT(glm::length(player.board->rBody->angularVelocity()), 0.5f) << "the thrown board spins";

    player.korvan->Revive(nullptr);
    EXPECT_TRUE(player.board->rBody->isKinematic());
    EXPECT_EQ(player.board->rBody->velocity(), glm::vec3(0.0f));
    // Freed again (as the next crash does) with no velocity: nothing left over.
    korvan::PhysicsTools::SetLimbState(player.board->rBody, false, glm::vec3(0.0f), true, true);
    // The spin is read after the body has been freed, because a value kept through the kinematic
    // phase would matter only once the physics moves the board again.
    EXPECT_EQ(player.board->rBody->angularVelocity(), glm::vec3(0.0f));
    EXPECT_EQ(player.board->rBody->velocity(), glm::vec3(0.0f));
}

TEST_F(RiderCrashTest, RestWithoutListenerRollsAroundUntilReset)
{
    Ground();
    engine::GameObject* holder = engine::GameObject::Create("Holder");
    engine::GameObject* bodyObject = MakeBody(holder->transform());
    bodyObject->SetActive(true);
    auto* body = bodyObject->GetComponent<korvan::Rider>();
    // Activating a body with no rider object above marks it as a ghost, so the flag is taken back
    // after that and before the crash. No test listener is subscribed here, which is what lets the
    // rest turn into rolling around with stars.
    body->bGhost = false;
    Run(2);
    body->Crash({0.0f, 0.0f, 4.0f}, CrashType::Fall);
    int frames = 0;
    while (!body->isRollingAround() && frames < 60 * 12) {
        Run(1);
        ++frames;
    }
    ASSERT_TRUE(body->isRollingAround());
    EXPECT_TRUE(body->starsShowing);
    EXPECT_TRUE(body->stars->activeSelf());
    EXPECT_EQ(body->head->moodFace, korvan::Head::FaceState::Relief);
    // The revive stops the roll: no torque left over for the next crash.
    body->Reset(holder->transform());
    EXPECT_FALSE(body->isRollingAround());
    EXPECT_FALSE(body->stars->activeSelf());
    // A reset that merely cleared the flag could see the roll start again from the old rest state,
    // so some frames are run before asking once more.
    Run(10);
    EXPECT_FALSE(body->isRollingAround());
}

TEST_F(RiderCrashTest, ImpactFacesSoundsAndEffectsKeepTheirRates)
{
    Road(-50.0f, 200.0f);
    WholeRider player = MakeWholeRider({0, 0, 0}, config, "Player");
    korvan::Korvan::runKorvan.Set([&] { return player.korvan; });
    std::vector<std::string> fx;
    korvan::Rider::spawnFx.Set([&](const std::string& name, const glm::vec3&, const glm::quat&) { fx.push_back(name); });
    korvan::Rider& body = *player.body;
    // The mood is the face the head goes back to and activeFace the one it shows now. Setting
    // Shock first gives the wince something to fall back to.
    body.head->SetMood(korvan::Head::FaceState::Shock);

    body.BoneImpact({0, 0, 0}, 6.0f, {0, 1, 0}); // wince only
    EXPECT_EQ(body.head->activeFace, korvan::Head::FaceState::Wince);
    EXPECT_TRUE(fx.empty());
    Run(13); // past 0.2 s: the wince is over, the rates allow again
    EXPECT_EQ(body.head->activeFace, korvan::Head::FaceState::Shock);
    body.BoneImpact({0, 0, 0}, 10.0f, {0, 1, 0}); // light: one effect
    ASSERT_EQ(fx.size(), 1u);
    EXPECT_EQ(fx[0], body.impactFx);
    Run(3);
    body.BoneImpact({0, 0, 0}, 12.0f, {0, 1, 0}); // within 0.1 s: nothing
    EXPECT_EQ(fx.size(), 1u);
    // Nine frames have now passed since the light impact that spawned an effect, against three at
    // the refused one. The count goes from 1 to 3 because this hit spawns two effects, debris
    // first.
    Run(6);
    body.BoneImpact({0, 0, 0}, 12.0f, {0, 0, 1}); // heavy: debris and impact
    ASSERT_EQ(fx.size(), 3u);
    EXPECT_EQ(fx[1], body.impactDebrisFx);
    EXPECT_EQ(fx[2], body.impactFx);

    // A ghost body makes nothing at all.
    korvan::Korvan::runKorvan.Set([] { return static_cast<korvan::Korvan*>(nullptr); });
    // The wait lets the rate limits run out first, so the silence that follows comes from
    // runKorvan no longer naming this rider and not from an impact that came too soon.
    Run(20);
    body.BoneImpact({0, 0, 0}, 20.0f, {0, 1, 0});
    EXPECT_EQ(fx.size(), 3u);
    // The fixture does not clear this hook, and its closure writes to the local fx, so it is
    // emptied before the test returns.
    korvan::Rider::spawnFx.Clear();
}

TEST_F(RiderCrashTest, ReviveBlinkAndOutOfBounds)
{
    struct Blink {
        float remaining;
        bool hidden;
    };
    // The argument is the time left, so the rows run backwards through the blink. Body visibility
    // changes between 0.95 and 0.9, so a small shift in the rounding would flip a row.
    for (const Blink& b : {Blink{2.0f, false}, Blink{1.9f, true}, Blink{0.9f, false}, Blink{0.95f, true}})
        EXPECT_EQ(korvan::Korvan::BlinkHidden(b.remaining), b.hidden) << b.remaining;

    class Section : public korvan::IWorldSection {
    public:
        glm::vec3 GetForward(const glm::vec3&) const override { return {0, 0, 1}; }
        const korvan::MovementOverrideConfigData* configOverride() const override { return nullptr; }
        // Progress is 0 at the section's start and 1 at its end, and it is not clamped. For z = 25
        // the three sections give 2.5, 1.5 and 0.5, so c is the first one not yet passed.
        float SectionProgress(const glm::vec3& p) const override { return (p.z - z0) / 10.0f; }
        korvan::IWorldSection* nextSection() const override { return next; }
        glm::vec3 endPoint() const override { return {0, 0, z0 + 10.0f}; }
        float z0 = 0.0f;
        Section* next = nullptr;
    };
    Section a, b, c;
    b.z0 = 10.0f;
    c.z0 = 20.0f;
    a.next = &b;
    b.next = &c;
    korvan::Korvan::firstSection.Set([&] { return static_cast<korvan::IWorldSection*>(&a); });
    Road(-50.0f, 200.0f);
    WholeRider player = MakeWholeRider({0, 0, 0}, config, "Player");
    player.korvan->AdvanceSection();
    EXPECT_EQ(player.korvan->currentSection(), static_cast<korvan::ICourseSection*>(&a));
    EXPECT_TRUE(player.korvan->isOnStartSection());
    // Two sections ahead in one frame; the last section is never left.
    player.root->transform()->SetPosition({0, 0, 25});
    player.korvan->AdvanceSection();
    EXPECT_EQ(player.korvan->currentSection(), static_cast<korvan::ICourseSection*>(&c));
    EXPECT_FALSE(player.korvan->isOnStartSection());
    player.root->transform()->SetPosition({0, 0, 95});
    // At z = 95 the progress in c is 7.5, far past its end, but its next section is null and so
    // the rider stays in it.
    player.korvan->AdvanceSection();
    EXPECT_EQ(player.korvan->currentSection(), static_cast<korvan::ICourseSection*>(&c));

    int crashes = 0;
    CrashType last = CrashType::Landing;
    const engine::EventToken token = korvan::SkateController::onCrash.Subscribe(
        [&](korvan::SkateController&, glm::vec3, CrashType t, engine::GameObject*) { ++crashes, last = t; });
    player.root->transform()->SetPosition({0, -199, 25});
    player.korvan->CheckOutOfBounds();
    EXPECT_EQ(crashes, 0);
    player.root->transform()->SetPosition({0, -201, 25});
    player.korvan->CheckOutOfBounds();
    // The second call finds the rider still below the limit, which lies between -199 and -201. The
    // count must stay at 1, so a rider that has already crashed is not crashed again on each later
    // check.
    player.korvan->CheckOutOfBounds();
    EXPECT_EQ(crashes, 1);
    EXPECT_EQ(last, CrashType::OutOfBounds);
    korvan::SkateController::onCrash.Unsubscribe(token);
    korvan::Korvan::firstSection.Clear();
}

} // namespace
