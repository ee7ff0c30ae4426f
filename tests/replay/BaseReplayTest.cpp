/*
 * A replay's clock, recording streams, event lists, error texts and signing key are tested here
 * with time under the test's control. TestClock moves the time and updates the replay, so each
 * Frame call stands for one rendered frame. A run follows a fixed order: set the state, Start,
 * render frames, then Reset before playing. The frames and events survive Reset, which only winds
 * playback back. The translator and the signing key are static, so the tests that change them must
 * put them back.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "engine/io/AppFolders.h"
#include "replay/BaseReplay.h"
#include "replay/GenericRecordingStream.h"
#include "ReplayTestSupport.h"

namespace korvan {
namespace {

using testing::TestClock;
using IntStream = GenericRecordingStream<int, int>;

// Setting the state to RECORDING is not enough: without Start the start time stays NaN, and
// neither an update nor a direct RecordFrame adds a frame.
TEST(BaseReplayTest, AReplayNeverStartedDoesNothing)
{
    TestClock clock;
    BaseReplay replay;
    EXPECT_TRUE(std::isnan(replay.timestampAtStart));
    EXPECT_EQ(replay.TimeSinceLastFrame(), 0.0f);
    replay.state = BaseReplay::State::RECORDING;
    clock.Frame(replay, 0.5f);
    replay.RecordFrame();
    EXPECT_EQ(replay.frameCount, 0);
}

TEST(BaseReplayTest, TheClockTakesAFrameOnTheFirstUpdateAndThenEveryIntervalDroppingTheRemainder)
{
    TestClock clock;
    BaseReplay replay;
    int before = 0, after = 0;
    replay.onBeforeRecordFrame.Subscribe([&] { ++before; });
    replay.onAfterRecordFrame.Subscribe([&] { ++after; });
    replay.state = BaseReplay::State::RECORDING;
    replay.Start(0.0f);
    // 1/32 s frames: 0.1 s runs out on the fourth, and the 0.025 s left over is dropped.
    for (int i = 0; i < 12; ++i)
        clock.Frame(replay, 0.03125f);
    // Updates 1, 5 and 9 take a frame, 0.125 s apart. The next would fall at 0.40625 s on update
    // 13, beyond the twelve made. Steps of 1/32 s are exact in binary, so the floats can be
    // compared for equality.
    EXPECT_EQ(replay.frameTimestamps, (std::vector<float>{0.03125f, 0.15625f, 0.28125f}));
    EXPECT_EQ(before, 3);
    EXPECT_EQ(after, 3);

    // Paused: no frames.
    for (int i = 0; i < 10; ++i)
        clock.Frame(replay, 0.0f);
    EXPECT_EQ(replay.frameCount, 3);

    // A frame taken directly may lie closer; TimeSinceLastFrame measures from it.
    clock.now += 0.01f;
    // A direct call does not wait for the interval: this frame comes only 0.01 s after the present
    // time of the paused clock.
    replay.RecordFrame();
    EXPECT_EQ(replay.frameCount, 4);
    EXPECT_EQ(replay.TimeSinceLastFrame(), 0.0f);
}

TEST(BaseReplayTest, PlaybackMovesAtMostOneFrameAPerRenderedFrame)
{
    TestClock clock;
    BaseReplay replay;
    // Nine frames 0.125 s apart, written by hand in place of a recording; frameCount has to be set
    // to match.
    for (int i = 0; i <= 8; ++i)
        replay.frameTimestamps.push_back(i * 0.125f);
    replay.frameCount = 9;
    replay.state = BaseReplay::State::PLAYBACK;
    // Started half a second in: frame 4 lies at 0.5 s.
    replay.Start(0.5f);
    std::vector<int> iters;
    for (int i = 0; i < 6; ++i) {
        clock.Frame(replay, 0.0f);
        iters.push_back(replay.GetCurrentFrameIter());
    }
    // The clock stands still at 0.5 s, yet the position climbs one frame per update until it
    // reaches frame 4, then stays. A late start is therefore caught up over several rendered
    // frames, not in one jump.
    EXPECT_EQ(iters, (std::vector<int>{1, 2, 3, 4, 4, 4}));
}

TEST(BaseReplayTest, CompletionFiresOnceWhenEveryStreamHasFinished)
{
    TestClock clock;
    BaseReplay replay;
    int completed = 0;
    replay.onAfterPlaybackComplete.Subscribe([&] { ++completed; });

    // No streams: complete on the first played frame.
    replay.frameTimestamps = {0.0f};
    replay.frameCount = 1;
    replay.state = BaseReplay::State::PLAYBACK;
    replay.Start(0.0f);
    clock.Frame(replay, 0.1f);
    clock.Frame(replay, 0.1f);
    // The second frame is played after completion and must not raise the event again.
    EXPECT_EQ(completed, 1);
}

TEST(BaseReplayTest, ARecordedRunPlaysBackAfterReset)
{
    TestClock clock;
    BaseReplay replay;
    int value = 0;
    std::vector<std::pair<int, int>> blends;
    // The stream samples value when it records and hands pairs of neighbouring samples to the
    // blend callback when it plays, so blends shows which samples were kept.
    IntStream stream(
        0, [&](const int& a, const int& b, float, float) { blends.emplace_back(a, b); }, [&] { return value; },
        nullptr, nullptr);
    replay.AddRecorder(&stream);
    int completed = 0;
    replay.onAfterPlaybackComplete.Subscribe([&] { ++completed; });

    replay.state = BaseReplay::State::RECORDING;
    replay.Reset();
    replay.Start(0.0f);
    stream.StartRecording();
    for (int i = 0; i < 16; ++i) {
        // Set before the frame is rendered, so a sample taken during that update holds the
        // update's index.
        value = i;
        clock.Frame(replay, 0.0625f);
    }
    stream.EndRecording();
    replay.Stop();
    const int recorded = replay.frameCount;
    ASSERT_GE(recorded, 3);

    replay.Reset();
    // Reset must keep the recorded frames, or there would be nothing left to play.
    EXPECT_EQ(replay.frameCount, recorded);
    replay.state = BaseReplay::State::PLAYBACK;
    replay.Start(0.0f);
    // 40 steps of 0.0625 s make 2.5 s, well past the one second recorded, so completion has time
    // to fire and to show that it does not repeat.
    for (int i = 0; i < 40; ++i)
        clock.Frame(replay, 0.0625f);
    ASSERT_FALSE(blends.empty());
    // The first sample is taken at update 0. The 0.1 s interval then runs out on the second update
    // after it, at 0.125 s, so the next sample is 2 and not 1.
    EXPECT_EQ(blends.front(), std::make_pair(0, 2));
    EXPECT_EQ(completed, 1);
}

TEST(BaseReplayTest, RecordingStopsCleanlyAtTheLargestFrameCountAFileHolds)
{
    TestClock clock;
    BaseReplay replay;
    // No blend callback is given, since this stream is recorded and never played.
    IntStream stream(0, nullptr, [] { return 1; }, nullptr, nullptr);
    replay.AddRecorder(&stream);
    replay.state = BaseReplay::State::RECORDING;
    replay.Start(0.0f);
    stream.StartRecording();
    // The last 20 calls come after the limit and must change nothing, in the replay or in its
    // stream.
    for (int i = 0; i < BaseReplay::MAX_FRAMES + 20; ++i) {
        clock.now += 0.1f;
        replay.RecordFrame();
    }
    stream.EndRecording();
    EXPECT_EQ(replay.frameCount, BaseReplay::MAX_FRAMES);
    EXPECT_EQ(replay.frameTimestamps.size(), static_cast<size_t>(BaseReplay::MAX_FRAMES));
    EXPECT_EQ(stream.frames.size(), static_cast<size_t>(BaseReplay::MAX_FRAMES));
    // One recorded stretch, from frame 0 up to the limit. The end is the index after the last
    // frame, so it equals the number of frames.
    EXPECT_EQ(stream.startStopFrames, (std::vector<int>{0, BaseReplay::MAX_FRAMES}));
}

// Start is called at 10 s and the events are added at 10.5 s, so both are stored at 0.5 s. Storing
// clock time would tie playback to the moment of recording; here it starts at 20 s and still fires
// them at the right point.
TEST(BaseReplayTest, EffectAndPickupEventsUseReplayTime)
{
    TestClock clock;
    BaseReplay replay;
    std::vector<int> effects;
    std::vector<std::pair<int, float>> claims;
    replay.AddFxRecordingSystem(
        [&](int type, const glm::vec3&, const glm::quat&) { effects.push_back(type); });
    replay.AddPickupRecordingSystem([&](int index, float duration) { claims.emplace_back(index, duration); });
    clock.now = 10.0f;
    replay.Start(0.0f);
    clock.now = 10.5f;
    replay.AddFxItem(7, glm::vec3(1.0f), glm::quat(1, 0, 0, 0));
    replay.AddClaimedPickup(2, 8.0f);
    replay.AddPickup(3);
    EXPECT_EQ(replay.fx->items[0].timestamp, 0.5f);
    EXPECT_EQ(replay.pickups->pickupsClaimed[0].timestamp, 0.5f);

    // Playing the run twice fires the same events at the same times.
    for (int pass = 0; pass < 2; ++pass) {
        replay.Reset();
        // A single frame at time 0 is enough to play, because the effects and claims carry times
        // of their own.
        replay.frameTimestamps = {0.0f};
        replay.frameCount = 1;
        replay.state = BaseReplay::State::PLAYBACK;
        clock.now = 20.0f;
        replay.Start(0.0f);
        clock.Frame(replay, 0.5f); // replay time 0.5: not yet
        // Claimed pickups are stepped by a call of their own after each rendered frame.
        replay.UpdateClaimedPickups();
        EXPECT_EQ(effects.size(), static_cast<size_t>(pass));
        // Replay time is now 0.6 s, past the 0.5 s of both events, so each list fires one more
        // entry.
        clock.Frame(replay, 0.1f);
        replay.UpdateClaimedPickups();
        EXPECT_EQ(effects.size(), static_cast<size_t>(pass + 1));
        EXPECT_EQ(claims.size(), static_cast<size_t>(pass + 1));
        EXPECT_EQ(replay.GetNextPickup(), 3);
        // -1 marks the end of the handed-out pickups. Reset winds this cursor back too, or the
        // second pass would not get 3 again.
        EXPECT_EQ(replay.GetNextPickup(), -1);
    }
    EXPECT_EQ(claims[1], std::make_pair(2, 8.0f));
}

TEST(BaseReplayTest, ErrorMessagesAreTranslationKeys)
{
    BaseReplay replay;
    // With no translator set, the key itself is the message.
    EXPECT_EQ(replay.GetErrorMsg(), "onlinereplays.None");
    replay.lastError = BaseReplay::Error::RulesHashError;
    EXPECT_EQ(replay.GetErrorMsg(), "onlinereplays.RulesHashError");
    BaseReplay::translator.Set([](const std::string& key) { return "[" + key + "]"; });
    EXPECT_EQ(replay.GetErrorMsg(), "[onlinereplays.RulesHashError]");
    // The translator is static, so leaving it in place would put brackets around the messages of
    // later tests.
    BaseReplay::translator.Clear();
}

} // namespace
} // namespace korvan

using korvan::BaseReplay;

// The signing key is a deployment setting, as the save-file key is: the
// environment variable, else the data folder's key file, else the shipped
// value; a value of the wrong form is ignored.
TEST(BaseReplayKey, TheSigningKeyIsASettingOutsideTheBuild)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / ("korvan-replay-key-" + std::to_string(::getpid()));
    fs::remove_all(base);
    engine::AppFolders::SetBase(base);
    fs::create_directories(engine::AppFolders::Data());
    ::unsetenv(BaseReplay::KEY_ENVIRONMENT_VARIABLE);
    // Each change of the setting below is followed by this call, so that the key is looked up
    // afresh and not taken from an earlier lookup.
    BaseReplay::ResetCryptoKey();
    // Read while neither the variable nor the key file is set; this is the value the later steps
    // must fall back to.
    const BaseReplay::Key shipped = BaseReplay::GetCryptoKey();

    BaseReplay::Key ones{};
    // Two hex digits make one byte, so the 64 digits in the variable give 32 bytes of 0x11.
    ones.fill(0x11);
    ::setenv(BaseReplay::KEY_ENVIRONMENT_VARIABLE, std::string(64, '1').c_str(), 1);
    BaseReplay::ResetCryptoKey();
    EXPECT_EQ(BaseReplay::GetCryptoKey(), ones);
    const std::vector<uint8_t> data{1, 2, 3};
    const auto underOnes = BaseReplay::Sign(data);

    ::setenv(BaseReplay::KEY_ENVIRONMENT_VARIABLE, "not a key", 1);
    BaseReplay::ResetCryptoKey();
    // The malformed variable is passed over, and with no key file yet the lookup ends at the
    // shipped key.
    EXPECT_EQ(BaseReplay::GetCryptoKey(), shipped);
    // The same data signed under another key must give another signature, which shows that Sign
    // follows the setting.
    EXPECT_NE(BaseReplay::Sign(data), underOnes);

    ::unsetenv(BaseReplay::KEY_ENVIRONMENT_VARIABLE);
    // The line break after the digits must not count as a wrong form. The temporary stream closes
    // at the end of the statement, so the file is complete before the key is looked up.
    std::ofstream(engine::AppFolders::Data() / BaseReplay::KEY_FILE_NAME) << std::string(64, 'a') << "\n";
    BaseReplay::ResetCryptoKey();
    BaseReplay::Key fromFile{};
    fromFile.fill(0xAA);
    EXPECT_EQ(BaseReplay::GetCryptoKey(), fromFile);

    fs::remove(engine::AppFolders::Data() / BaseReplay::KEY_FILE_NAME);
    BaseReplay::ResetCryptoKey();
    EXPECT_EQ(BaseReplay::GetCryptoKey(), shipped);
    engine::AppFolders::ResetBase();
    fs::remove_all(base);
}
