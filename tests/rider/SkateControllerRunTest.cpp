#include "RiderTestSupport.h"

#include "engine/base/Vector.h"

using namespace ridertest;
using korvan::CrashType;
using korvan::SkateController;

namespace {

// A test course: road with a kicker, a gap to jump, a rail, and a wall
// across the road at its end.
class SkateControllerRunTest : public RiderFixture {
protected:
    static constexpr float WALL_Z = 1040.0f;
    static constexpr int MAX_FRAMES = 62 * 60;

    void BuildCourse()
    {
        Road(-10.0f, 180.0f);
        Ramp(100.0f, 15.0f, 6.0f); // the kicker
        // The gap: 8 units of pit between z 180 and 188.
        Solid("PitFloor", {0.0f, -3.5f, 184.0f}, {20.0f, 1.0f, 8.0f});
        Road(188.0f, 1100.0f);
        rail = Rail({{0.0f, 0.5f, 300.0f}, {0.0f, 0.5f, 340.0f}});
        Solid("EndWall", {0.0f, 2.0f, WALL_Z + 0.5f}, {20.0f, 4.0f, 1.0f});
    }

    // The scripted input of one frame.
    void Script(int frame, const Rider& r)
    {
        const float t = static_cast<float>(frame) / 60.0f;
        const float z = r.root->transform()->position().z;
        HoldJump((z > 172.0f && z < 176.0f) || (t > 30.0f && t < 30.1f) || (t > 41.0f && t < 41.05f));
        // Two scripted swerves; otherwise the rider holds its heading along
        // the road (steering against any drift of more than half a degree).
        const glm::vec3 fw = r.root->transform()->forward();
        const float heading = std::atan2(fw.x, fw.z) * 57.29578f;
        float steer = heading > 0.5f ? -1.0f : (heading < -0.5f ? 1.0f : 0.0f);
        if (t > 20.0f && t < 20.3f)
            steer = -1.0f;
        else if (t > 45.0f && t < 45.2f)
            steer = 1.0f;
        Steer(steer);
        // The rail's own mount test (the grind rail's side, not the controller's).
        if (z >= 300.0f && z < 302.0f && r.controller->AllowGrind(rail->spline()))
            r.controller->Grind(*rail, korvan::IGrindRail::ApproachDirection::Right);
    }

    struct RunResult {
        std::vector<glm::vec3> positions;
        std::vector<glm::quat> rotations;
        int crashFrame = -1;
        CrashType crash{};
        int jumps = 0, grinds = 0, landings = 0;
    };

    RunResult Ride()
    {
        BuildCourse();
        Rider r = MakeRider({0, 0, 0});
        RunResult out;
        r.controller->onJump.Subscribe([&] { ++out.jumps; });
        r.controller->onGrind.Subscribe([&](bool on) { out.grinds += on ? 1 : 0; });
        r.controller->onGrounded.Subscribe([&](bool g, glm::vec3) { out.landings += g ? 1 : 0; });
        SkateController::onCrash.Subscribe([&](SkateController&, glm::vec3, CrashType type, engine::GameObject*) {
            out.crash = type;
        });
        for (int f = 0; f < MAX_FRAMES && out.crashFrame < 0; ++f) {
            Script(f, r);
            Step();
            out.positions.push_back(r.root->transform()->position());
            out.rotations.push_back(r.root->transform()->rotation());
            if (r.controller->isCrashed())
                out.crashFrame = f;
        }
        return out;
    }

    TestRail* rail = nullptr;
};

TEST_F(SkateControllerRunTest, AMinuteOfScriptedRidingEndsAtTheWall)
{
    const RunResult run = Ride();
    ASSERT_GT(run.crashFrame, 0) << "the run ended in a crash";
    EXPECT_EQ(run.crash, CrashType::Environment);
    EXPECT_GT(run.crashFrame, 55 * 60) << "the course was ridden to its end, not cut short";
    EXPECT_LT(run.crashFrame, 61 * 60);
    EXPECT_GT(run.positions.back().z, WALL_Z - 2.0f);
    EXPECT_EQ(run.grinds, 1);
    EXPECT_GE(run.jumps, 3) << "the gap and two scripted jumps";
    EXPECT_GE(run.landings, 4) << "the kicker, the jumps and the end of the rail";
    // Over the gap: never below the road by more than the pit.
    for (const glm::vec3& p : run.positions)
        ASSERT_GT(p.y, -0.5f);
    EXPECT_EQ(korvan::GameData::crashTypes, std::vector<CrashType>{CrashType::Environment});
}

TEST_F(SkateControllerRunTest, TheSameRunTwiceIsBitForBitTheSame)
{
    const RunResult first = Ride();
    // A fresh engine, world and rider for the second run.
    TearDown();
    SetUp();
    const RunResult second = Ride();
    ASSERT_EQ(first.positions.size(), second.positions.size());
    EXPECT_EQ(first.crashFrame, second.crashFrame);
    for (size_t i = 0; i < first.positions.size(); ++i) {
        ASSERT_TRUE(SameBits(first.positions[i], second.positions[i])) << "frame " << i;
        ASSERT_EQ(std::memcmp(&first.rotations[i], &second.rotations[i], sizeof(glm::quat)), 0) << "frame " << i;
    }
}

} // namespace
