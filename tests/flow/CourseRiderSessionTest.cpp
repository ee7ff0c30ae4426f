// What the rider meets on the shipped course in whole sessions: a newspaper
// page that sticks to the chest, a loose cone the board flicks onto the
// rider's head (or kicks aside), a stack of cones that bursts, the speed
// streaks, and the action camera that films the crash with its helpers.
#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "GameProcessFixture.h"
#include "core/SessionTally.h"
#include "engine/animation/Animator.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "rider/ActionCamera.h"
#include "rider/AttachPoint.h"
#include "rider/Board.h"
#include "rider/BoardFlip.h"
#include "rider/CameraNoise.h"
#include "rider/DynamicFOV.h"
#include "rider/GameCamera.h"
#include "rider/Korvan.h"
#include "rider/KorvanAttachable.h"
#include "rider/Rider.h"
#include "rider/RiderAnimation.h"
#include "rider/ShadowScaler.h"
#include "rider/SkateController.h"
#include "rider/StreakController.h"
#include "world/PropExplosion.h"
#include "world/PropMagnet.h"

namespace korvan {
namespace {

// The static finders search the live scene anew on each call and give null when nothing matches,
// so a test can poll them from a stepping predicate. PlayUntil runs sessions until such a
// predicate holds and leaves that session running, and the test then carries on in it. The
// pointers found belong to that session's scene and must not be kept across EndSession.
class CourseRiderSessionTest : public GameProcessFixture {
protected:
    // GoogleTest runs this after a failed ASSERT too, so a test that stops halfway still ends its
    // session.
    void TearDown() override { EndSession(); }

    // The state is tested first, so the state machine's instance is only read once InState holds.
    static bool Riding() { return InState(LevelState::Play) && RunStateMachine::instance->allowInput; }

    // Fetched through the instance on each call, since PlayUntil may have replaced the session in
    // between.
    static SkateController* Controller() { return RunStateMachine::instance->rider().controller; }

    static KorvanAttachable* Stuck(AttachPoint::AttachPointType type)
    {
        // An attachment already thrown off is passed over, so a caller gets one that is still
        // being worn. With several of the type, the first in search order wins.
        for (KorvanAttachable* a : engine::GameObject::FindObjectsOfType<KorvanAttachable>())
            if (a->isAttached && !a->isEjected && a->type == type)
                return a;
        return nullptr;
    }

    // A loose cone standing unflipped on the road within `ahead` metres
    // in front of the rider's board.
    static BoardFlip* ConeAhead(float ahead)
    {
        // This is polled from the start of a session, when there may be no rider or board yet;
        // that counts as no cone.
        const Korvan* korvan = Korvan::Instance;
        if (!korvan || !korvan->board() || !Riding())
            return nullptr;
        const glm::vec3 at = korvan->board()->transform()->position();
        for (BoardFlip* flip : engine::GameObject::FindObjectsOfType<BoardFlip>()) {
            const glm::vec3 p = flip->transform()->position();
            // A negative flippedAt marks a cone that has not been flipped. Ahead means larger z:
            // with the board at z = 100 and `ahead` 6, a cone at 104 counts, while one at 100 or
            // 106 does not. Sideways it must be less than 3 from the board; height is ignored.
            if (flip->flippedAt < 0.0f && p.z > at.z && p.z - at.z < ahead && std::fabs(p.x - at.x) < 3.0f)
                return flip;
        }
        return nullptr;
    }

    static BoardFlip* Flipped()
    {
        // Zero counts as flipped, which makes this the exact opposite of the test in ConeAhead.
        for (BoardFlip* flip : engine::GameObject::FindObjectsOfType<BoardFlip>())
            if (flip->flippedAt >= 0.0f)
                return flip;
        return nullptr;
    }

    static AttachPoint* RiderPoint(const char* name)
    {
        // Call this only while a rider exists, because the instance and its rider are read
        // directly. The name must match exactly.
        for (AttachPoint* point : Korvan::Instance->rider()->attachPoints)
            if (point->gameObject()->name() == name)
                return point;
        return nullptr;
    }

    static PropExplosion* Burst()
    {
        for (PropExplosion* e : engine::GameObject::FindObjectsOfType<PropExplosion>())
            if (e->exploded())
                return e;
        return nullptr;
    }

    // Drawn into its point, held there still (the rider's animation flag on),
    // then thrown off by its timer, a grind or a crash.
    void ExpectHeldThenThrownOff(KorvanAttachable& page, const char* pointName)
    {
        engine::Animator* animator = RunStateMachine::instance->rider().controller->animator;
        // A fatal assertion leaves only this helper, not the test that called it, so the tests
        // make it their last step.
        ASSERT_NE(animator, nullptr);
        // The name may be null for an animation without a flag; the flag checks here and after the
        // release are then skipped.
        const char* flag = RiderAnimationName(page.animationType);
        ASSERT_NE(page.attachPoint, nullptr);
        EXPECT_EQ(page.attachPoint->type, page.type);
        EXPECT_EQ(page.attachPoint->gameObject()->name(), pointName);
        EXPECT_EQ(page.transform()->parent(), page.attachPoint->transform());
        EXPECT_LE(glm::distance(page.transform()->position(), page.attachPoint->transform()->position()),
                  page.attachPoint->attachRadius + 0.01f);
        ASSERT_NE(page.rb, nullptr);
        EXPECT_TRUE(page.rb->isKinematic());
        if (flag)
            EXPECT_TRUE(animator->GetBool(flag)) << flag;
        // Asked with the page already in place, so the point has to refuse because it is occupied.
        EXPECT_FALSE(page.attachPoint->AllowAttach(page)) << "the rider holds one attachment at most";
        // Kept in the point's local space, so the rider's own movement does not count as the page
        // slipping.
        const glm::vec3 offset = page.attachPoint->transform()->InverseTransformPoint(page.transform()->position());

        int held = 0;
        ASSERT_TRUE(StepUntil([&] {
            // The release is tested before anything else, since the parent and offset checks no
            // longer apply on the step that throws the page off.
            if (page.isEjected)
                return true;
            ++held;
            // These are EXPECTs because a fatal assertion returns void and would not compile in a
            // lambda that returns bool.
            EXPECT_EQ(page.transform()->parent(), page.attachPoint->transform());
            EXPECT_LT(glm::distance(page.attachPoint->transform()->InverseTransformPoint(page.transform()->position()),
                                    offset),
                      1e-3f);
            return false;
        }, 60 * 11));
        // At 60 steps a second ten seconds are 600 steps, so 602 allows two steps of slack. The
        // wait above runs to 660, so a late release fails here with its count rather than as a
        // timeout.
        EXPECT_LE(held, 60 * 10 + 2);
        if (flag)
            EXPECT_FALSE(animator->GetBool(flag)) << flag;
        EXPECT_NE(page.transform()->parent(), page.attachPoint->transform());
        EXPECT_FALSE(page.attachPoint->hasAttachment());
        EXPECT_FALSE(page.rb->isKinematic());
        // Thrown clear: no collisions for half a second of game time, then it
        // falls freely.
        EXPECT_TRUE(page.collisionsSuppressed());
        const glm::vec3 thrownAt = page.transform()->position();
        // Measured in game time rather than steps, as the suppression is. The 0.6 leaves a tenth
        // of a second past the half second, and the 600 steps leave room for game time running
        // slower than the steps.
        const float thrownTime = engine::Time::GameTime();
        StepUntil([&] { return engine::Time::GameTime() > thrownTime + 0.6f; }, 60 * 10);
        EXPECT_FALSE(page.collisionsSuppressed());
        EXPECT_GT(glm::distance(page.transform()->position(), thrownAt), 0.3f);
    }

    // Plays sessions on the seeds, each until its run is over, until `met`
    // holds; false when none met it.
    bool PlayUntil(const std::vector<int32_t>& seeds, const std::function<bool()>& met)
    {
        for (size_t i = 0; i < seeds.size(); ++i) {
            // Only a session that failed to meet the condition is ended here; the one that met it
            // stays open for the caller.
            if (i > 0)
                EndSession();
            StartSession(seeds[i]);
            // Cleared for each seed, so the counts a test checks later, and the line printed
            // below, cover this session alone.
            SessionTally::Clear();
            bool ranRun = false;
            StepUntil([&] {
                // Being in Home means the run is over only after Level has been seen. Without this
                // latch a session that starts in Home would end before its run began.
                ranRun = ranRun || engine::SceneManager::ActiveScene().name() == "Level";
                return met() || (ranRun && engine::SceneManager::ActiveScene().name() == "Home");
            }, 60 * 60 * 5);
            // Asked again because the stepping also stops at the run's end or after 18,000 steps.
            // The predicate must therefore be repeatable; those that store a pointer simply store
            // it afresh.
            if (met())
                return true;
            std::printf("seed %d: %s\n", seeds[i], SessionTally::ToString().c_str());
        }
        return false;
    }
};

TEST_F(CourseRiderSessionTest, ANewspaperPageSticksToTheChestAndIsThrownOffWithinTenSeconds)
{
    KorvanAttachable* page = nullptr;
    // The predicate stores what it finds, so `page` points into the session that met it. Seeds are
    // played in order, and a later one only if the earlier ones brought no page.
    ASSERT_TRUE(PlayUntil({7, 2, 11}, [&] { return (page = Stuck(AttachPoint::AttachPointType::CoverTorso)) != nullptr; }))
        << "no page stuck to the rider";
    EXPECT_EQ(page->gameObject()->name(), "Prop_Newspaper");
    EXPECT_EQ(page->animationType, RiderAnimation::Pinned);
    ExpectHeldThenThrownOff(*page, "TorsoPoint");
}

TEST_F(CourseRiderSessionTest, ACarrierBagLandsOnTheHeadAndIsThrownOffWithinTenSeconds)
{
    KorvanAttachable* bag = nullptr;
    ASSERT_TRUE(PlayUntil({31, 11}, [&] { return (bag = Stuck(AttachPoint::AttachPointType::Hat)) != nullptr; }))
        << "no bag landed on the rider";
    EXPECT_EQ(bag->gameObject()->name(), "Prop_Carrier_Bag");
    ExpectHeldThenThrownOff(*bag, "HatPoint");
}

TEST_F(CourseRiderSessionTest, AConeTheBoardRidesIntoIsFlickedOverTheRiderOntoItsHeadAndThrownOffLater)
{
    SessionTally::Clear();
    BoardFlip* flip = nullptr;
    ASSERT_TRUE(PlayUntil({7, 31}, [&] { return (flip = Flipped()) != nullptr; })) << "the board met no cone";
    KorvanAttachable* cone = flip->GetComponent<KorvanAttachable>();
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->gameObject()->name(), "Prop_Cone");
    // Tells a cone sent to an attach point from one kicked aside; the next test expects false
    // here.
    EXPECT_TRUE(flip->aimedAtPoint);
    EXPECT_FALSE(Controller()->isCrashed()) << "a cone never crashes the rider";
    AttachPoint* hat = RiderPoint("HatPoint");
    ASSERT_NE(hat, nullptr);
    // Compared as a difference, since something else may have landed on the head earlier in the
    // same session.
    const long hatsBefore = SessionTally::Count("attachables.hat");
    // Up over the rider's head, then down into its hat point from above.
    float highest = -1e9f;
    ASSERT_TRUE(StepUntil([&] {
        // Sampled only while no point has hold of the cone, so the height is that of its free
        // flight. The very low start value makes the check below fail if there was no such step.
        if (!cone->attachPoint)
            highest = std::max(highest, cone->transform()->position().y - hat->transform()->position().y);
        // A crash ends the wait as well, so the assertion after it can tell a crash from a cone
        // that never landed.
        return cone->isAttached || Controller()->isCrashed();
    }, 60 * 3)) << "the cone never came down on the rider";
    ASSERT_TRUE(cone->isAttached) << "the rider crashed before the cone came down";
    EXPECT_GT(highest, 0.5f) << "the cone rose over the head";
    EXPECT_FALSE(Controller()->isCrashed());
    EXPECT_EQ(cone->attachPoint, hat);
    // Worn upright on the head.
    EXPECT_GT(glm::dot(cone->transform()->up(), hat->transform()->up()), 0.9f);
    EXPECT_EQ(SessionTally::Count("board-flips.worn"), 1);
    EXPECT_EQ(SessionTally::Count("attachables.hat"), hatsBefore + 1);
    ExpectHeldThenThrownOff(*cone, "HatPoint");
}

TEST_F(CourseRiderSessionTest, AConeMetWhileTheRiderWearsSomethingIsKickedAsideAndNeverSticks)
{
    SessionTally::Clear();
    BoardFlip* flip = nullptr;
    ASSERT_TRUE(PlayUntil({7, 31}, [&] { return (flip = ConeAhead(6.0f)) != nullptr; })) << "no cone came up";
    // The rider wears a page on the chest as it reaches the cone.
    engine::GameObject* page = engine::GameObject::Create("WornPage");
    auto* worn = page->AddComponent<KorvanAttachable>();
    worn->useAttachPoint = true;
    worn->type = AttachPoint::AttachPointType::CoverTorso;
    AttachPoint* chest = RiderPoint("TorsoPoint");
    ASSERT_NE(chest, nullptr);
    // Attached by hand, so the test need not wait for the course to bring a page at the right
    // moment. It has to happen before the board reaches the cone.
    chest->Attach(*worn);
    KorvanAttachable* cone = flip->GetComponent<KorvanAttachable>();
    ASSERT_NE(cone, nullptr);
    // With the chest taken, no point will accept the cone, which is the condition for the kick
    // expected below.
    EXPECT_FALSE(BoardFlip::Taker(*cone));
    ASSERT_TRUE(StepUntil([&] { return flip->flippedAt >= 0.0f || Controller()->isCrashed(); }, 60 * 2))
        << "the board passed the cone untouched";
    ASSERT_FALSE(Controller()->isCrashed());
    EXPECT_FALSE(flip->aimedAtPoint);
    // An exact count, so no other cone may have been kicked earlier in this session.
    EXPECT_EQ(SessionTally::Count("board-flips.kicked"), 1);
    // Off the board's line, up and aside; it never sticks.
    engine::Transform* rider = Korvan::Instance->transform();
    float aside = 0.0f, up = 0.0f;
    StepUntil([&] {
        const glm::vec3 offset = cone->transform()->position() - rider->position();
        // The offset is projected on the rider's right, so travel along the road does not count,
        // and either side will do. The height below is the world's, not relative to the rider.
        aside = std::max(aside, std::fabs(glm::dot(offset, rider->right())));
        up = std::max(up, cone->transform()->position().y);
        EXPECT_FALSE(cone->isAttached);
        EXPECT_EQ(cone->attachPoint, nullptr);
        return false;
    }, 60);
    EXPECT_GT(aside, 1.0f);
    EXPECT_GT(up, 0.5f);
    EXPECT_FALSE(Controller()->isCrashed());
    EXPECT_EQ(SessionTally::Count("board-flips.worn"), 0);
    // The point is freed before the page it holds is destroyed.
    chest->Detatch(*worn, nullptr);
    engine::GameObject::Destroy(page);
}

TEST_F(CourseRiderSessionTest, AStackOfConesBurstsAndItsLooseConesArePulledTowardItsFoot)
{
    SessionTally::Clear();
    PropExplosion* stack = nullptr;
    ASSERT_TRUE(PlayUntil({7, 31}, [&] { return (stack = Burst()) != nullptr; })) << "no stack burst";
    // A copy of the list, so the test follows the same cones whatever the stack does with its own.
    std::vector<engine::Rigidbody*> cones = stack->props;
    ASSERT_EQ(cones.size(), 3u);
    std::vector<glm::vec3> before;
    for (engine::Rigidbody* c : cones) {
        EXPECT_FALSE(c->isKinematic());
        before.push_back(c->transform()->position());
    }
    StepUntil([] { return false; }, 30);
    float spread = 0.0f;
    // The largest distance counts, so one cone flying more than 1 from its place is enough.
    for (size_t i = 0; i < cones.size(); ++i)
        spread = std::max(spread, glm::distance(cones[i]->transform()->position(), before[i]));
    EXPECT_GT(spread, 1.0f) << "the cones fly apart";
    // Each loose cone is pulled toward the stack's foot while it is near.
    engine::Transform* foot = stack->transform()->Find("Foot");
    ASSERT_NE(foot, nullptr);
    int pulled = 0;
    for (engine::Rigidbody* c : cones) {
        auto* magnet = c->GetComponent<PropMagnet>();
        ASSERT_NE(magnet, nullptr);
        const glm::vec3 to = foot->position() - c->transform()->position();
        const glm::vec3 pull = magnet->Pull();
        if (glm::length(to) < magnet->maxDistance) {
            // A positive dot product only asks that the pull has a part toward the foot, not that
            // it points straight at it. Cones out of range are skipped, so the count below makes
            // sure at least one was checked.
            EXPECT_GT(glm::dot(pull, to), 0.0f);
            ++pulled;
        }
    }
    EXPECT_GT(pulled, 0);
    EXPECT_GT(SessionTally::Count("prop-magnets"), 0);
    EXPECT_GT(SessionTally::Count("prop-explosions"), 0);
}

TEST_F(CourseRiderSessionTest, SpeedStreaksShowOnlyAboveTheCruisingSpeedAndHideAtTheCrash)
{
    StartSession(7);
    ASSERT_TRUE(StepUntil([] { return Riding(); }, 60 * 30));
    StreakController* streaks = engine::GameObject::FindObjectOfType<StreakController>();
    ASSERT_NE(streaks, nullptr);
    ASSERT_NE(streaks->pSystem, nullptr);
    // Cruising: no streaks.
    StepUntil([] { return false; }, 30);
    EXPECT_NEAR(Controller()->GetSpeedFactor(), 0.5f, 0.01f);
    EXPECT_FALSE(streaks->pSystem->isPlaying());
    // Faster than the cruise (half the top speed in the street): they
    // start, and show brighter than nothing.
    float before = Controller()->GetSpeedFactor(), now = before;
    ASSERT_TRUE(StepUntil([&] {
        // The factor of the previous step is kept because the streaks may have started on that
        // value. With 0.51 before and 0.49 now, the larger one still shows that the speed was
        // above the cruise.
        before = now;
        now = Controller()->GetSpeedFactor();
        return streaks->pSystem->isPlaying();
    }, 60 * 120)) << "no streaks in the run";
    EXPECT_GT(std::max(before, now), 0.505f);
    EXPECT_GT(streaks->pSystem->main.startColor.a, 0.0f);
    EXPECT_LE(streaks->pSystem->main.startColor.a, streaks->maxAlpha);
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Crash); }, 60 * 300));
    // Two more steps give the streaks time to react to the crash.
    StepUntil([] { return false; }, 2);
    EXPECT_FALSE(streaks->gameObject()->activeSelf());
}

TEST_F(CourseRiderSessionTest, TheActionCameraFramesTheCrashedRiderAndReachesTheShadowsToIt)
{
    StartSession(7);
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Crash); }, 60 * 300));
    ActionCamera* action = RunStateMachine::instance->actionCamera();
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->active());
    ASSERT_NE(action->framing(), nullptr);
    ASSERT_NE(action->shadows(), nullptr);
    ASSERT_NE(action->handheld(), nullptr);
    engine::Camera* camera = GameCamera::Instance->gameCamera;
    // The game camera films from the action camera's hand-held node.
    EXPECT_EQ(GameCamera::Instance->gameCameraXform->parent(), action->handheld()->transform());
    EXPECT_FALSE(GameCamera::Instance->gameObject()->activeSelf());

    // Once the easing after a cut is over, the field of view frames the
    // chosen height at the rider's depth (within its bounds), and the
    // shadows reach from the camera to the rider and a little beyond.
    int framed = 0, bounded = 0;
    // Opposite extremes, so the first settled sample sets both the nearest and the farthest.
    float nearest = 1e9f, farthest = 0.0f;
    float fovNear = 0.0f, fovFar = 0.0f;
    StepUntil([&] {
        // It films on through the crash and the revive offer.
        if (!action->active())
            return true;
        const engine::Transform* node = action->transform();
        // Depth along the view direction, not the straight distance, because that is what sets the
        // height a field of view covers.
        const float depth = glm::dot(action->cameraTarget->position() - node->position(), node->forward());
        const float sinceCut = engine::Time::GameTime() - action->lastTransitionTime();
        if (sinceCut > action->curveLerpDuration + 0.1f && depth > 0.5f) {
            // The height seen at that depth: at depth 5 a field of view of 40 degrees covers 2 * 5
            // * tan(20°), about 3.64.
            const float framedHeight = 2.0f * depth * std::tan(glm::radians(camera->fieldOfView) * 0.5f);
            // Within half a degree of either bound the angle may be clamped and cannot give the
            // chosen height, so such frames are counted but not checked.
            if (camera->fieldOfView > action->minFov + 0.5f && camera->fieldOfView < action->maxFov - 0.5f) {
                EXPECT_NEAR(framedHeight, action->fovHeight, 0.15f) << "at depth " << depth;
                ++framed;
            } else {
                ++bounded;
            }
            if (depth < nearest) {
                nearest = depth;
                fovNear = camera->fieldOfView;
            }
            if (depth > farthest) {
                farthest = depth;
                fovFar = camera->fieldOfView;
            }
        }
        // Here the straight distance is used, unlike the depth above, with the shadows' extra
        // distance added.
        const float reach = glm::distance(camera->transform()->position(), action->cameraTarget->position()) +
                            action->shadows()->extraDistance;
        // Compared on every 30th frame only; each light in the scene has to match.
        for (engine::Light* light : engine::GameObject::FindObjectsOfType<engine::Light>())
            if (engine::Time::FrameCount() % 30 == 0)
                EXPECT_NEAR(light->shadowDistance, reach, 0.5f);
        return false;
    }, 60 * 12);
    EXPECT_GE(framed, 10) << "no settled shot framed the rider in the crash";
    // Only compared when the depths differ by more than 1. Keeping a height of 3.64 takes 40
    // degrees at depth 5 but about 20.6 at depth 10, so the farther shot has the smaller angle.
    if (farthest > nearest + 1.0f)
        EXPECT_LE(fovFar, fovNear) << "a farther rider is framed tighter";
    std::printf("framed %d frames, bounded %d; depth %.2f..%.2f, fov %.1f..%.1f\n", framed, bounded, nearest, farthest,
                fovNear, fovFar);
}

} // namespace
} // namespace korvan
