/*
 * Checks when a jump press leads to a take-off, a buffered jump, an air trick or nothing. Timing
 * tests replay a key pattern frame by frame into a list of states, often after a first run without
 * that pattern has measured when the rider leaves the ground and lands. Those comparisons need the
 * same course to give the same frames on each run. The remaining tests set the controller's state
 * by hand and call its methods directly, or raise the trick controller's event themselves.
 */
#include <functional>

#include "RiderTestSupport.h"

#include "engine/base/Vector.h"

using namespace ridertest;
using korvan::KorvanTrick;
using korvan::SkateController;
using engine::Vector;

namespace {


// One frame of a timeline: the state after the frame.
struct Frame {
    // The jumps value is a running total since the timeline began, not the jumps of this one
    // frame, so a jump shows as a step from one entry to the next.
    bool grounded = false;
    int jumps = 0;
    KorvanTrick request = KorvanTrick::None;
    bool crashed = false;
};

class SkateControllerJumpTest : public RiderFixture {
protected:
    // Runs `frames` frames with the jump key held where `held(frame)` says.
    std::vector<Frame> Timeline(Rider& r, int frames, const std::function<bool(int)>& held)
    {
        int jumps = 0;
        r.controller->onJump.Subscribe([&jumps] { ++jumps; });
        std::vector<Frame> out;
        for (int f = 0; f < frames; ++f) {
            // The key is set before the step, so a press at frame f already shows in entry f of
            // the result.
            HoldJump(held(f));
            Step();
            out.push_back({r.controller->isGrounded(), jumps, r.tricks->input, r.controller->isCrashed()});
        }
        // Lets go of the key so that the next rider does not start with it held.
        HoldJump(false);
        return out;
    }

    // The first frame at or after `from` whose grounded flag is `grounded`.
    static int FirstFrame(const std::vector<Frame>& t, bool grounded, int from = 0)
    {
        for (int f = from; f < static_cast<int>(t.size()); ++f)
            if (t[static_cast<size_t>(f)].grounded == grounded)
                return f;
        // Callers have to rule out -1 before they use the result as an index; their assertions on
        // the frame numbers do so.
        return -1;
    }

    // A road that drops 5 units at z = 20.
    void DropCourse()
    {
        Road(-10.0f, 20.0f);
        Road(20.0f, 400.0f, -5.0f);
    }
};

// Rolling off a 5-unit drop: the frames of leaving and landing, without input.
TEST_F(SkateControllerJumpTest, BufferedPressJumpsOnLanding)
{
    DropCourse();
    Rider calibration = MakeRider({0, 0, 0});
    const auto plain = Timeline(calibration, 200, [](int) { return false; });
    const int leave = FirstFrame(plain, false);
    // Searching from the leaving frame skips the grounded frames at the start of the ride.
    const int land = FirstFrame(plain, true, leave);
    ASSERT_GT(leave, 0);
    // More than 30 frames of flight keep both press times used below, 3 and 9 frames before
    // landing, well inside the air.
    ASSERT_GT(land, leave + 30);
    engine::Object::Destroy(calibration.root);
    Step();

    struct Case {
        int pressBefore; // frames before the landing frame
        bool jumpsOnLanding;
    };
    // At 60 frames a second these are 0.05 s and 0.15 s before landing, one on each side of the
    // time a press stays buffered.
    for (const Case& k : {Case{3, true}, Case{9, false}}) {
        SCOPED_TRACE(testing::Message() << "pressed " << k.pressBefore << " frames before landing");
        // The same course, a fresh rider: the same frames (the run is deterministic).
        Rider r = MakeRider({0, 0, 0});
        const int start = static_cast<int>(engine::Time::FrameCount());
        (void)start;
        // The key stays down from the press to the end, so there is a single press, and holding it
        // through the landing must not count as a new one.
        const auto t = Timeline(r, land + 10, [&](int f) { return f >= land - k.pressBefore; });
        // Confirms that this run matches the measured one; without that, the frame numbers below
        // would mean nothing.
        ASSERT_EQ(FirstFrame(t, false), leave);
        for (int f = land - k.pressBefore; f < land; ++f)
            EXPECT_EQ(t[static_cast<size_t>(f)].jumps, 0) << "no jump in the air, frame " << f;
        EXPECT_EQ(t[static_cast<size_t>(land)].jumps, k.jumpsOnLanding ? 1 : 0);
        EXPECT_EQ(t[static_cast<size_t>(land)].grounded, !k.jumpsOnLanding) << "a buffered jump leaves at once";
        EXPECT_EQ(t.back().jumps, k.jumpsOnLanding ? 1 : 0) << "a stale press never jumps later";
        engine::Object::Destroy(r.root);
        Step();
    }
}

TEST_F(SkateControllerJumpTest, LatePressAfterLeavingTheGround)
{
    DropCourse();
    struct Case {
        int pressAfter; // frames after the leaving frame
        bool jumps;
        bool startsTrick; // high above the ground, a fresh press starts the air trick instead
    };
    // 9 frames are 0.15 s and 15 frames are 0.25 s after leaving; the grace period for a late jump
    // ends between them.
    for (const Case& k : {Case{9, true, false}, Case{15, false, true}}) {
        SCOPED_TRACE(testing::Message() << "pressed " << k.pressAfter << " frames after leaving");
        Rider r = MakeRider({0, 0, 0});
        int leave = -1;
        const auto t = Timeline(r, 160, [&](int f) {
            if (leave < 0 && !r.controller->isGrounded())
                leave = f - 1;
            return leave >= 0 && f >= leave + k.pressAfter;
        });
        ASSERT_GT(leave, 0);
        const size_t at = static_cast<size_t>(leave + k.pressAfter);
        EXPECT_EQ(t[at - 1].jumps, 0);
        EXPECT_EQ(t[at].jumps, k.jumps ? 1 : 0);
        EXPECT_EQ(t[at].request, k.startsTrick ? static_cast<KorvanTrick>(airTricks[1]) : KorvanTrick::None)
            << "after a reset the first air trick started is the list's second";
        engine::Object::Destroy(r.root);
        Step();
    }
}

TEST_F(SkateControllerJumpTest, CooldownAfterAJumpsLanding)
{
    Road(-10.0f, 900.0f);
    // A one-frame press at frame 10; the landing found by a first run.
    Rider calibration = MakeRider({0, 0, 0});
    // A press of one frame gives a plain jump, too short to start a held trick.
    const auto plain = Timeline(calibration, 150, [](int f) { return f == 10; });
    ASSERT_EQ(plain[10].jumps, 1);
    const int land = FirstFrame(plain, true, 10);
    ASSERT_GT(land, 60);
    ASSERT_GT(calibration.controller->jumpEnd, 0.0f) << "the landing ends the jump";
    engine::Object::Destroy(calibration.root);
    Step();
    // Fresh presses 10 frames (0.17 s) and 25 frames after the landing are
    // refused; 35 frames (0.58 s) after it jumps.
    Rider r = MakeRider({0, 0, 0});
    const auto t = Timeline(r, land + 40, [&](int f) {
        return f == 10 || f == land + 10 || f == land + 25 || f == land + 35;
    });
    ASSERT_EQ(FirstFrame(t, true, 10), land);
    // The total still holds the jump from frame 10, so 1 here means that the presses after landing
    // were refused.
    EXPECT_EQ(t[static_cast<size_t>(land + 10)].jumps, 1);
    EXPECT_EQ(t[static_cast<size_t>(land + 25)].jumps, 1);
    // Still 1 one frame before the last press, which ties the second jump to that press and not to
    // an earlier one taking effect late.
    EXPECT_EQ(t[static_cast<size_t>(land + 34)].jumps, 1);
    EXPECT_EQ(t[static_cast<size_t>(land + 35)].jumps, 2);
}

TEST_F(SkateControllerJumpTest, HoldingTheJumpStartsAndLandingHeldCrashes)
{
    Road(-10.0f, 600.0f);
    Rider r = MakeRider({0, 0, 0});
    const KorvanTrick air = static_cast<KorvanTrick>(airTricks[1]);
    // Held from frame 10 to 40, released, then held again from 50 on.
    const auto t = Timeline(r, 200, [](int f) { return (f >= 10 && f < 40) || f >= 50; });
    EXPECT_EQ(t[10].jumps, 1);
    // Frame 21 is 11 frames after the press, about 0.18 s. Frame 22 falls right on 0.2 s, where
    // rounding decides, so it is left out; frame 23 is at about 0.22 s.
    for (int f = 10; f < 22; ++f)
        EXPECT_EQ(t[static_cast<size_t>(f)].request, KorvanTrick::None) << "held 0.2 s or less, frame " << f;
    EXPECT_EQ(t[23].request, air) << "held longer than 0.2 s";
    EXPECT_EQ(t[39].request, air);
    EXPECT_EQ(t[40].request, KorvanTrick::None) << "released: cleared";
    // The fresh press at 50 starts the next trick of the cycle at once.
    EXPECT_EQ(t[50].request, static_cast<KorvanTrick>(airTricks[2]));
    const auto crash = std::find_if(t.begin(), t.end(), [](const Frame& f) { return f.crashed; });
    ASSERT_NE(crash, t.end()) << "landing with the trick held";
    // The second hold begins at frame 50, so a crash after frame 60 belongs to the landing with
    // that trick still held.
    EXPECT_GT(crash - t.begin(), 60);
    ASSERT_EQ(korvan::GameData::crashTypes.size(), 1u);
    EXPECT_EQ(korvan::GameData::crashTypes[0], korvan::CrashType::LandOnTrick);
    EXPECT_EQ(r.tricks->aborts, 1);
}

TEST_F(SkateControllerJumpTest, TakeOffOnSlopesIsCapped)
{
    Road(-10.0f, 100.0f);
    Rider r = MakeRider({0, 0, 0});
    SkateController& c = *r.controller;
    const float a = glm::radians(30.0f);
    const glm::vec3 n(0.0f, std::cos(a), -std::sin(a)); // a 30° ramp rising along +z
    struct Case {
        float speed;
        // The vy value is read just for the refused jump; the others work out their expected speed
        // from the cap.
        bool jumps;
        float vy;
    };
    // Along the ramp the velocity rises at speed × sin 30°.
    for (const Case& k : {Case{12.0f, true, 10.0f}, Case{8.0f, true, 11.0f}, Case{25.0f, false, 12.5f}}) {
        SCOPED_TRACE(k.speed);
        // Undoes the previous case's take-off, so each one starts on the ground with no jump under
        // way.
        c.Reset();
        c.groundNormal = n;
        c.velocity = glm::vec3(0.0f, 0.0f, k.speed);
        int jumps = 0;
        const auto token = c.onJump.Subscribe([&] { ++jumps; });
        c.Jump();
        // The handler refers to this iteration's counter, so it must not outlive it.
        c.onJump.Unsubscribe(token);
        EXPECT_EQ(jumps, k.jumps ? 1 : 0);
        EXPECT_EQ(c.isGrounded(), !k.jumps);
        if (k.jumps) {
            // Capped at 10 in all, or the full 7 on top.
            EXPECT_NEAR(c.velocity.y, std::min(k.speed * 0.5f + 7.0f, 10.0f), 1e-4f);
        } else {
            EXPECT_NEAR(c.velocity.y, k.vy, 1e-4f) << "laid into the surface, nothing added";
            EXPECT_NEAR(Vector::Dot(c.velocity, n), 0.0f, 1e-4f);
            EXPECT_EQ(c.jumpStart, -1.0f);
        }
    }
}

TEST_F(SkateControllerJumpTest, FallingFastNearTheGroundStartsNoTrick)
{
    Road(-10.0f, 100.0f);
    Rider r = MakeRider({0, 0, 0});
    SkateController& c = *r.controller;
    c.Unground();
    c.jumpStart = 1.0f; // in a jump: no take-off
    c.velocity = {0.0f, -8.0f, 10.0f};
    // Falling at 8 from 5 units leaves 5 / 8 = 0.625 s, too short for a trick. The 9 units set
    // later leave 9 / 8 = 1.125 s.
    c.groundDistance = 5.0f;
    HoldJump(true);
    // No frame is run, so the key has to be read by hand before CheckJump can see it; a step would
    // also move the rider and change the values set above.
    input->ReadInput();
    c.CheckJump();
    EXPECT_EQ(r.tricks->input, KorvanTrick::None) << "less than a second of fall left";
    // Clears the recorded press so that the key, still held, can count as a fresh one for the
    // second check.
    c.jumpPressStart = -1.0f;
    c.groundDistance = 9.0f;
    c.CheckJump();
    EXPECT_NE(r.tricks->input, KorvanTrick::None);
}

TEST_F(SkateControllerJumpTest, AJumpCancelsAFlatlandTrickOnly)
{
    Road(-10.0f, 100.0f);
    Rider r = MakeRider({0, 0, 0});
    struct Case {
        korvan::KorvanTrickType type;
        int cancels;
    };
    for (const Case& k : {Case{korvan::KorvanTrickType::Flatland, 1}, Case{korvan::KorvanTrickType::Air, 0}}) {
        r.controller->Reset();
        r.controller->velocity = {0.0f, 0.0f, 17.5f};
        r.tricks->cancels = 0;
        // Both cases name the same trick and differ in its type, so the type alone decides whether
        // the jump cancels it.
        r.tricks->playing = korvan::ITrickController::PerformedTrick{KorvanTrick::Manual, k.type, false};
        r.controller->Jump();
        EXPECT_EQ(r.tricks->cancels, k.cancels);
        EXPECT_FALSE(r.controller->isGrounded());
    }
}

TEST_F(SkateControllerJumpTest, AirTrickCycleAndItsEmptyList)
{
    Road(-10.0f, 100.0f);
    Rider r = MakeRider({0, 0, 0});
    SkateController& c = *r.controller;
    std::vector<KorvanTrick> seen;
    for (int i = 0; i < 4; ++i) {
        // Reads before advancing, so the first entry is the trick offered right after a reset. The
        // fourth read shows the list of three wrapping round.
        seen.push_back(c.airTrick());
        c.NewAirTrick();
    }
    EXPECT_EQ(seen, (std::vector<KorvanTrick>{KorvanTrick::Ollie, KorvanTrick::Kickflip, KorvanTrick::CrossboneGrab,
                                              KorvanTrick::Ollie}));
    airTricks = {4};
    c.Reset();
    c.NewAirTrick();
    EXPECT_EQ(c.airTrick(), KorvanTrick::Heligrab) << "a single entry comes round again";
    airTricks.clear();
    // After the list changes, the reset starts the cycle over, so no position from the old list
    // carries into the new one.
    c.Reset();
    c.NewAirTrick();
    EXPECT_EQ(c.airTrick(), KorvanTrick::None) << "an empty list offers nothing and divides by nothing";
    EXPECT_EQ(c.airTrickIter, -1);
    // With nothing to offer a held jump asks for no trick.
    HoldJump(true);
    // A second is far longer than the 0.2 s hold that would normally start a trick.
    RunSeconds(1.0f);
    EXPECT_EQ(r.tricks->input, KorvanTrick::None);
}

TEST_F(SkateControllerJumpTest, FinishedTricksCountIntoTheRun)
{
    Road(-10.0f, 100.0f);
    Rider r = MakeRider({0, 0, 0});
    // These counters are static and shared by all riders, so they are cleared to make the totals
    // below exact.
    korvan::GameData::grindsCompleted = 0;
    korvan::GameData::helicopterRides = 0;
    korvan::GameData::tricksCompleted = 0;
    using T = korvan::ITrickController::PerformedTrick;
    // Each finished trick adds to the total, the grind and the Heligrab also to their own
    // counters: 1, 1 and 3 in all.
    r.tricks->ended.Invoke(T{KorvanTrick::GrindRailLeft, korvan::KorvanTrickType::Grind, false});
    r.tricks->ended.Invoke(T{KorvanTrick::Heligrab, korvan::KorvanTrickType::Air, false});
    r.tricks->ended.Invoke(T{KorvanTrick::Kickflip, korvan::KorvanTrickType::Air, false});
    EXPECT_EQ(korvan::GameData::grindsCompleted, 1);
    EXPECT_EQ(korvan::GameData::helicopterRides, 1);
    EXPECT_EQ(korvan::GameData::tricksCompleted, 3);
    // The flag changes on a board already in use, so it has to be looked at when a trick ends, not
    // when the rider is made.
    r.board->ghost = true;
    r.tricks->ended.Invoke(T{KorvanTrick::Kickflip, korvan::KorvanTrickType::Air, false});
    EXPECT_EQ(korvan::GameData::tricksCompleted, 3) << "a ghost's tricks are not the player's";
}

} // namespace
