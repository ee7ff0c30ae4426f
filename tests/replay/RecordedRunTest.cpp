#include <cmath>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "course/GenerationRules.h"
#include "engine/io/Resources.h"
#include "replay/KorvanReplay.h"
#include "rider/RiderTestSupport.h"
#include "ReplayTestSupport.h"

namespace korvan {
namespace {

using ridertest::Rider;

// The scripted minute of the board controller's own run test (a kicker, a
// gap to jump, a rail to grind, two swerves, a wall at the end), recorded
// into a replay as the game records its player, written, read back and
// played on a second body.
class RecordedRunTest : public ridertest::RiderFixture {
protected:
    static constexpr float WALL_Z = 1040.0f;
    static constexpr int MAX_FRAMES = 62 * 60;

    void SetUp() override
    {
        RiderFixture::SetUp();
        previousRoot_ = engine::Resources::ContentRoot();
        root_ = std::filesystem::temp_directory_path() / ("korvan-recorded-run-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "Korvan");
        Write(root_ / "ResourceRoot.txt", "Korvan");
        Write(root_ / "Korvan" / "rules.txt", testing::RULES_TEXT);
        Write(root_ / "Korvan" / "prop_rules.txt", testing::PROP_RULES_TEXT);
        engine::Resources::SetContentRoot(root_);
        GenerationRules::ResetRulesCache();
        BaseReplay::SetCryptoKey(testing::TestKey());
    }

    void TearDown() override
    {
        BaseReplay::ResetCryptoKey();
        BaseReplay::gameTimeSource.Clear();
        engine::Resources::SetContentRoot(previousRoot_);
        GenerationRules::ResetRulesCache();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        RiderFixture::TearDown();
    }

    static void Write(const std::filesystem::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    void BuildCourse()
    {
        Road(-10.0f, 180.0f);
        Ramp(100.0f, 15.0f, 6.0f);
        Solid("PitFloor", {0.0f, -3.5f, 184.0f}, {20.0f, 1.0f, 8.0f});
        Road(188.0f, 1100.0f);
        rail = Rail({{0.0f, 0.5f, 300.0f}, {0.0f, 0.5f, 340.0f}});
        Solid("EndWall", {0.0f, 2.0f, WALL_Z + 0.5f}, {20.0f, 4.0f, 1.0f});
    }

    void Script(int frame, const Rider& r)
    {
        const float t = static_cast<float>(frame) / 60.0f;
        const float z = r.root->transform()->position().z;
        jumpHeld = (z > 172.0f && z < 176.0f) || (t > 30.0f && t < 30.1f) || (t > 41.0f && t < 41.05f);
        HoldJump(jumpHeld);
        const glm::vec3 fw = r.root->transform()->forward();
        const float heading = std::atan2(fw.x, fw.z) * 57.29578f;
        float steer = heading > 0.5f ? -1.0f : (heading < -0.5f ? 1.0f : 0.0f);
        if (t > 20.0f && t < 20.3f)
            steer = -1.0f;
        else if (t > 45.0f && t < 45.2f)
            steer = 1.0f;
        Steer(steer);
        if (z >= 300.0f && z < 302.0f && r.controller->AllowGrind(rail->spline()))
            r.controller->Grind(*rail, IGrindRail::ApproachDirection::Right);
    }

    // A kinematic body riding along with the rider object (the rider
    // object's own rigid body in the game).
    static engine::Rigidbody* BodyOf(engine::Transform* parent, const std::string& name)
    {
        engine::GameObject* go = engine::GameObject::Create(name);
        if (parent)
            go->transform()->SetParent(parent, false);
        auto* body = go->AddComponent<engine::Rigidbody>();
        body->SetKinematic(true);
        body->SetDetectCollisions(false);
        body->SetCenterOfMass({0.0f, 0.9f, 0.0f});
        return body;
    }

    // Rides the course to the wall and half a second on, recording; with a
    // ghost replay, that replay drives a ghost body half a second ahead.
    // Logs the centre of the rider's body (and of the ghost's) every frame.
    void RecordRun(KorvanReplay& replay, KorvanReplay* ghost = nullptr)
    {
        BuildCourse();
        Rider r = MakeRider({0, 0, 0});
        engine::Rigidbody* body = BodyOf(r.root->transform(), "Body");
        replay.worldBuilderInfo.seed = 4242;
        replay.worldBuilderInfo.SetInfo(testing::RULES_HASH, testing::PROP_RULES_HASH);
        replay.CreateRecordingStreams();
        replay.SetRecorderTargets(nullptr, nullptr, nullptr, body, &r.controller->rawTurnInput);
        replay.hooks.jumpHeld = [this] { return jumpHeld; };
        replay.hooks.runDistance = [r] { return r.root->transform()->position().z; };
        SkateController::notifyGrounded.Set([&](SkateController&, bool) { replay.OnGrounded(); });
        engine::Rigidbody* ghostBody = nullptr;
        if (ghost) {
            ghostBody = BodyOf(nullptr, "GhostBody");
            ghost->Reset();
            ghost->SetGhost(true);
            ghost->state = BaseReplay::State::PLAYBACK;
            ghost->SetRecorderTargets(nullptr, nullptr, nullptr, ghostBody, nullptr);
            ghost->Start(0.5f);
        }
        replay.state = BaseReplay::State::RECORDING;
        replay.Start(0.0f);
        replay.ToggleDetachedFromBoard();
        auto centre = [](engine::Rigidbody* b) {
            return b->transform()->position() + b->transform()->rotation() * b->centerOfMass();
        };
        int crashFrame = -1;
        for (int f = 0; f < MAX_FRAMES; ++f) {
            Script(f, r);
            Step();
            if (ghost)
                ghost->Update();
            replay.Update();
            riderPath.push_back(centre(body));
            if (ghost) {
                ghostPath.push_back(centre(ghostBody));
                ghostTimes.push_back(ghost->CurrentReplayTime());
            }
            if (crashFrame < 0 && r.controller->isCrashed()) {
                crashFrame = f;
                replay.ToggleDetachedFromBoard(CrashType::Environment);
            }
            if (crashFrame >= 0 && f > crashFrame + 30)
                break;
        }
        SkateController::notifyGrounded.Clear();
        ASSERT_GT(crashFrame, 55 * 60);
        replay.endOfReplayTimestamp = replay.CurrentReplayTime();
        replay.DeactivateRecorders();
        replay.Stop();
        endZ = r.root->transform()->position().z;
    }

    // The stated bound of the line coding for each component: the spread
    // of the samples about the line from the first to the last, over 65535.
    static glm::vec3 LineBound(const std::vector<float>& ts, const std::vector<glm::vec3>& ps)
    {
        glm::vec3 lo(1e30f), hi(-1e30f);
        for (size_t i = 0; i < ps.size(); ++i) {
            const float u = (ts[i] - ts.front()) / (ts.back() - ts.front());
            const glm::vec3 d = ps[i] - glm::mix(ps.front(), ps.back(), u);
            lo = glm::min(lo, d);
            hi = glm::max(hi, d);
        }
        return (hi - lo) / 65535.0f + glm::vec3(2e-3f);
    }

    std::filesystem::path root_, previousRoot_;
    ridertest::TestRail* rail = nullptr;
    bool jumpHeld = false;
    float endZ = 0.0f;
    std::vector<glm::vec3> riderPath, ghostPath;
    std::vector<float> ghostTimes;
};

TEST_F(RecordedRunTest, AScriptedMinutePlaysBackAlongItsPathAndEndsWhereItEnded)
{
    KorvanReplay recorded;
    RecordRun(recorded);
    ASSERT_EQ(recorded.toggleDetachedFromBoard.size(), 2u);
    EXPECT_EQ(recorded.deathes, std::vector<int>{static_cast<int>(CrashType::Environment)});
    EXPECT_GE(recorded.toggleJumpInput.size(), 6u) << "three jumps, each pressed and released";
    EXPECT_NEAR(recorded.distance, endZ, 0.5f);
    // At 60 frames per second the clock takes a frame every seventh rendered
    // frame; landings and take-offs added frames beyond those.
    EXPECT_GT(recorded.frameCount, static_cast<int>(recorded.endOfReplayTimestamp * 60.0f / 7.0f) + 3);
    ASSERT_EQ(recorded.korvanRecorder->startStopFrames.size(), 2u);
    ASSERT_EQ(recorded.ragdollRecorder->startStopFrames.size(), 2u) << "the ragdoll from the crash on";

    // Written to a file and read by a replay of its own.
    const auto path = root_ / "run.replay";
    ASSERT_TRUE(recorded.SaveDataToPath(path));
    KorvanReplay loaded;
    ASSERT_TRUE(loaded.LoadDataFromPath(path, false));
    EXPECT_EQ(loaded.frameCount, recorded.frameCount);
    EXPECT_EQ(loaded.toggleJumpInput, recorded.toggleJumpInput);
    EXPECT_EQ(loaded.distance, recorded.distance);
    EXPECT_EQ(loaded.endOfReplayTimestamp, recorded.endOfReplayTimestamp);
    ASSERT_EQ(loaded.korvanRecorder->frames.size(), recorded.korvanRecorder->frames.size());
    EXPECT_TRUE(loaded.steeringRecorder->startStopFrames.empty()) << "a read replay leaves steering alone";

    // Played on a body of its own at every recorded time.
    float gameTime = 500.0f;
    BaseReplay::gameTimeSource.Set([&] { return gameTime; });
    engine::Rigidbody* played = BodyOf(nullptr, "Played");
    loaded.SetRecorderTargets(nullptr, nullptr, nullptr, played, nullptr);
    std::vector<std::string> events;
    loaded.hooks.setPhysicsForPlayback = [&](bool attached) { events.push_back(attached ? "ride" : "thrown"); };
    loaded.hooks.crash = [&](CrashType type) { events.push_back("crash " + std::to_string(static_cast<int>(type))); };
    loaded.hooks.endGame = [&] { events.push_back("end"); };
    int jumpFlips = 0;
    loaded.hooks.setJumpInput = [&](bool) { ++jumpFlips; };
    loaded.Reset();
    loaded.state = BaseReplay::State::PLAYBACK;
    loaded.Start(0.0f);

    std::vector<float> ts;
    std::vector<glm::vec3> path3;
    const auto& body = *recorded.korvanRecorder;
    const int start = body.startStopFrames[0], stop = body.startStopFrames[1];
    for (int g = start; g < stop; ++g) {
        ts.push_back(recorded.frameTimestamps[g]);
        path3.push_back(body.FrameAt(static_cast<size_t>(g - start)).position);
    }
    const glm::vec3 bound = LineBound(ts, path3);
    int checked = 0;
    for (size_t g = 0; g < loaded.frameTimestamps.size(); ++g) {
        gameTime = 500.0f + loaded.frameTimestamps[g];
        loaded.Update();
        const int gi = static_cast<int>(g);
        if (gi < start || gi >= stop - 1)
            continue;
        const glm::vec3 centre = played->transform()->position() + played->transform()->rotation() * played->centerOfMass();
        const glm::vec3 d = glm::abs(centre - path3[static_cast<size_t>(gi - start)]);
        ASSERT_TRUE(d.x <= bound.x && d.y <= bound.y && d.z <= bound.z)
            << "frame " << g << " off by " << d.x << " " << d.y << " " << d.z;
        ++checked;
    }
    EXPECT_EQ(checked, stop - start - 1);
    gameTime += 1.0f;
    loaded.Update();
    EXPECT_EQ(events, (std::vector<std::string>{"ride", "thrown", "crash 3", "end"}));
    EXPECT_EQ(jumpFlips, static_cast<int>(loaded.toggleJumpInput.size()));
    EXPECT_NEAR(played->transform()->position().z, endZ, 3.0f) << "the played rider reached the wall";
    EXPECT_TRUE(loaded.bTorsoRested);
}

// Plays the replay file named by the parent test to its end; exits 0 when
// the run ends (its end time passes) with the played body where the parent
// says the rider ended.
int PlayFileToItsEnd(const std::filesystem::path& path, float endZ)
{
    KorvanReplay replay;
    if (!replay.LoadDataFromPath(path, false))
        return 2;
    float gameTime = 50.0f;
    BaseReplay::gameTimeSource.Set([&] { return gameTime; });
    engine::GameObject* go = engine::GameObject::Create("Played");
    auto* body = go->AddComponent<engine::Rigidbody>();
    body->SetKinematic(true);
    body->SetDetectCollisions(false);
    body->SetCenterOfMass({0.0f, 0.9f, 0.0f});
    replay.SetRecorderTargets(nullptr, nullptr, nullptr, body, nullptr);
    bool ended = false;
    replay.hooks.endGame = [&] { ended = true; };
    replay.Reset();
    replay.state = BaseReplay::State::PLAYBACK;
    replay.Start(0.0f);
    for (int f = 0; f < 70 * 60 && !ended; ++f) {
        gameTime += 1.0f / 60.0f;
        replay.Update();
    }
    BaseReplay::gameTimeSource.Clear();
    if (!ended)
        return 3;
    return std::abs(go->transform()->position().z - endZ) < 3.0f ? 0 : 4;
}

// The child half of the fresh-process test; run only by that test.
TEST_F(RecordedRunTest, DISABLED_PlaysTheFileItsParentWrote)
{
    const char* file = std::getenv("KORVAN_REPLAY_FILE");
    const char* end = std::getenv("KORVAN_REPLAY_END_Z");
    ASSERT_TRUE(file && end);
    const int code = PlayFileToItsEnd(file, std::stof(end));
    TearDown(); // the exit below skips the fixture's own
    std::_Exit(code);
}

TEST_F(RecordedRunTest, AReplayFileLoadsInAFreshProcessAndPlaysToTheSameEnd)
{
    KorvanReplay recorded;
    RecordRun(recorded);
    const auto path = root_ / "fresh.replay";
    ASSERT_TRUE(recorded.SaveDataToPath(path));
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "KORVAN_REPLAY_FILE='" + path.string() + "' KORVAN_REPLAY_END_Z=" +
                                std::to_string(endZ) + " '" + self +
                                "' --gtest_also_run_disabled_tests"
                                " --gtest_filter=RecordedRunTest.DISABLED_PlaysTheFileItsParentWrote > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not loaded, 3: never ended, 4: ended elsewhere";
}

TEST_F(RecordedRunTest, TheGhostRacesHalfASecondAheadInASecondRunOfTheSameCourse)
{
    KorvanReplay first;
    RecordRun(first);
    const std::vector<glm::vec3> firstPath = riderPath;
    riderPath.clear();
    // A fresh world with the same course; the first run as the ghost.
    TearDown();
    SetUp();
    KorvanReplay second;
    RecordRun(second, &first);
    ASSERT_EQ(riderPath, firstPath) << "the same course and input ride the same run";
    ASSERT_EQ(ghostPath.size(), riderPath.size());
    // Frame f of the ghost is where the rider was 30 frames (0.5 s) later:
    // exactly so whenever the ghost's clock is on one of its samples, and
    // within a landing's cut corner in between (between samples, at most
    // 0.12 s apart, the ghost moves on straight lines).
    const auto& samples = *first.korvanRecorder;
    const int start = samples.startStopFrames[0], stop = samples.startStopFrames[1];
    size_t compared = 0, onSamples = 0;
    for (size_t f = 10; f + 30 < riderPath.size() && f + 30 < static_cast<size_t>(first.toggleDetachedFromBoard[1] * 60.0f);
         ++f) {
        ASSERT_LT(glm::length(ghostPath[f] - riderPath[f + 30]), 0.6f) << "frame " << f;
        ++compared;
        for (int g = start; g < stop - 1; ++g) {
            if (first.frameTimestamps[g] != ghostTimes[f] || first.frameTimestamps[g + 1] == first.frameTimestamps[g])
                continue;
            ASSERT_LT(glm::length(ghostPath[f] - samples.FrameAt(static_cast<size_t>(g - start)).position), 1e-3f)
                << "frame " << f;
            ++onSamples;
        }
    }
    EXPECT_GT(onSamples, 400u);
    EXPECT_GT(compared, 55u * 60u);
    EXPECT_GT(ghostPath[600].z - riderPath[600].z, 3.0f) << "ahead, not on top of the rider";
}

TEST_F(RecordedRunTest, TwentyMinutesOfFramesRecordAndLoad)
{
    // Frames taken directly on every other rendered frame besides the
    // clock's (a landing is sampled at most every 0.05 s, so only direct
    // frames pass 32,767 in twenty minutes).
    engine::Rigidbody* body = BodyOf(nullptr, "Body");
    float turn = 0.0f;
    float now = 0.0f;
    BaseReplay::gameTimeSource.Set([&] { return now; });
    BaseReplay::frameTimeSource.Set([] { return 1.0f / 60.0f; });
    KorvanReplay replay;
    replay.worldBuilderInfo.SetInfo(testing::RULES_HASH, testing::PROP_RULES_HASH);
    replay.CreateRecordingStreams();
    replay.SetRecorderTargets(nullptr, nullptr, nullptr, body, &turn);
    replay.state = BaseReplay::State::RECORDING;
    replay.Start(0.0f);
    replay.ToggleDetachedFromBoard();
    for (int f = 1; f <= 20 * 60 * 60; ++f) {
        now = f / 60.0f;
        body->transform()->SetPosition({std::sin(now), 0.0f, now * 12.0f});
        turn = std::sin(now * 0.3f) * 0.9f;
        replay.Update();
        if (f % 2 == 0)
            replay.RecordFrame();
    }
    replay.endOfReplayTimestamp = replay.CurrentReplayTime();
    replay.DeactivateRecorders();
    replay.Stop();
    ASSERT_GT(replay.frameCount, 32767);
    ASSERT_LE(replay.frameCount, BaseReplay::MAX_FRAMES);
    auto file = replay.SaveDataToMemory();
    ASSERT_TRUE(file);
    KorvanReplay back;
    ASSERT_TRUE(back.LoadDataFromMemory(*file, false));
    EXPECT_EQ(back.frameCount, replay.frameCount);
    ASSERT_EQ(back.korvanRecorder->frames.size(), replay.korvanRecorder->frames.size());
    const size_t last = back.korvanRecorder->frames.size() - 1;
    EXPECT_NEAR(back.korvanRecorder->FrameAt(last).position.z, replay.korvanRecorder->FrameAt(last).position.z, 0.05f);
    EXPECT_NEAR(back.frameTimestamps.back(), replay.frameTimestamps.back(), 0.01f);
    BaseReplay::frameTimeSource.Clear();
}

} // namespace
} // namespace korvan
