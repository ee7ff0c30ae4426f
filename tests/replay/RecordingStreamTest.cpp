/*
 * Drives a recording stream and an event list by hand and checks exactly which callbacks they
 * make, in order. The fixture fills a replay's timestamps, sets the current frame and the clock,
 * plays one frame and takes the log. Ranges are pairs of start and exclusive end in global frames,
 * while the samples lie end to end without the gaps, so much of the code checks the mapping
 * between the two. A stream gets its frame and times from its replay, so it must be attached
 * before it plays.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "replay/BaseReplay.h"
#include "replay/GenericRecordingStream.h"
#include "replay/GenericRecordingSystem.h"
#include "replay/ReplayFunctions.h"
#include "ReplayTestSupport.h"

namespace korvan {
namespace {

using testing::Bytes;
using testing::TestClock;
using State = BaseRecordingStream::FrameInterpolationState;

// A stream of integers that logs what playback does with it.
struct LoggedStream {
    using Stream = GenericRecordingStream<int, int>;
    std::vector<std::string> log;
    int value = 0;
    // The callbacks capture this, so an object has to stay where it was built; in a copy they
    // would still write to the first one's log.
    Stream stream{0,
                  [this](const int& a, const int& b, float t, float) {
                      // Logs the factor as a whole percent, rounded by the added 0.5: a factor of
                      // 0.5 gives 50, and one above 1 shows as it is, so 2.0 gives 200.
                      log.push_back("blend " + std::to_string(a) + ">" + std::to_string(b) + " " +
                                    std::to_string(static_cast<int>(t * 100 + 0.5f)));
                  },
                  [this] { return value; }, nullptr, nullptr};

    LoggedStream()
    {
        stream.OnStarted = [this] { log.push_back("OnStarted"); };
        stream.OnFinished = [this] { log.push_back("OnFinished"); };
        stream.OnStartedPlayback = [this] { log.push_back("StartedPlayback"); };
        stream.OnFinishedPlayback = [this] { log.push_back("FinishedPlayback"); };
    }

    // Empties the log as it returns it, so a check sees just the callbacks since the previous one.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
};

class RecordingStreamTest : public ::testing::Test {
protected:
    // A replay of n frames 0.125 s apart.
    void MakeFrames(int n)
    {
        // Multiples of 0.125 are exact in binary, so a time halfway between two frames gives a
        // factor of exactly 0.5.
        for (int i = 0; i < n; ++i)
            replay.frameTimestamps.push_back(i * 0.125f);
        replay.frameCount = n;
        replay.timestampAtStart = 0.0f;
    }

    // Plays global frame f at a time halfway to the next frame.
    std::vector<std::string> PlayAt(int f)
    {
        // frameIter picks the pair of samples and the clock says how far between them playback is.
        // Frame 3 plays at 0.4375, and (0.4375 - 0.375) / 0.125 = 0.5 of the way to frame 4.
        replay.frameIter = f;
        clock.now = f * 0.125f + 0.0625f;
        s.stream.PlayFrame();
        return s.Take();
    }

    TestClock clock;
    BaseReplay replay;
    LoggedStream s;
};

TEST_F(RecordingStreamTest, RecordingMakesOneRangePerStretch)
{
    replay.AddRecorder(&s.stream);
    replay.state = BaseReplay::State::RECORDING;
    replay.Start(0.0f);
    s.stream.StartRecording();
    for (int i = 0; i < 3; ++i) {
        s.value = i;
        replay.RecordFrame();
    }
    s.stream.EndRecording();
    replay.RecordFrame(); // off: no sample
    s.stream.StartRecording();
    replay.RecordFrame();
    replay.RecordFrame();
    s.stream.EndRecording();
    s.stream.EndRecording(); // nothing pending: no empty range
    // A range closes one past its last frame. Frame 3 belongs to the replay but not to the stream,
    // hence 3 + 2 samples against 6 replay frames.
    EXPECT_EQ(s.stream.startStopFrames, (std::vector<int>{0, 3, 4, 6}));
    EXPECT_EQ(s.stream.frames.size(), 5u);
    EXPECT_EQ(replay.frameCount, 6);
    EXPECT_EQ(s.stream.GetLocalTimestamps().size(), 5u);
}

TEST_F(RecordingStreamTest, PlaybackAcrossTwoRangesAndTheGapBetween)
{
    MakeFrames(12);
    replay.AddRecorder(&s.stream);
    // The ranges hold 5 + 4 = 9 samples. A sample's value is its global frame number, so a logged
    // blend names the frames it came from.
    s.stream.startStopFrames = {0, 5, 8, 12};
    for (int g : {0, 1, 2, 3, 4, 8, 9, 10, 11})
        s.stream.AddFrame(g);

    EXPECT_EQ(PlayAt(0), (std::vector<std::string>{"OnStarted", "StartedPlayback", "blend 0>1 50"}));
    EXPECT_EQ(s.stream.lastFrameInterpolationState, State::DURING_PLAYBACK);
    EXPECT_EQ(PlayAt(3), (std::vector<std::string>{"blend 3>4 50"}));
    // The final frame of a range is only reached, never blended from.
    EXPECT_EQ(PlayAt(4), (std::vector<std::string>{"OnFinished"}));
    // Another range follows, so the stream as a whole is not done; that is also why
    // FinishedPlayback is absent from the log.
    EXPECT_FALSE(s.stream.bLastFrameSet);
    // The gap: nothing applied, the state stays after playback.
    EXPECT_TRUE(PlayAt(6).empty());
    EXPECT_EQ(s.stream.lastFrameInterpolationState, State::AFTER_PLAYBACK);
    EXPECT_EQ(s.stream.firstTimeStampIdx, -1);
    // Frame 8 uses sample 5 + 0.
    EXPECT_EQ(PlayAt(8), (std::vector<std::string>{"OnStarted", "StartedPlayback", "blend 8>9 50"}));
    EXPECT_EQ(PlayAt(11), (std::vector<std::string>{"OnFinished", "FinishedPlayback"}));
    EXPECT_TRUE(s.stream.bLastFrameSet);
    // The final frame played a second time calls nothing: the finish callbacks belong to the
    // change of state, not to the frame.
    EXPECT_TRUE(PlayAt(11).empty());
}

TEST_F(RecordingStreamTest, FactorIsNotClampedByTheBaseAndZeroIntervalsAreSkipped)
{
    MakeFrames(4);
    replay.frameTimestamps[2] = replay.frameTimestamps[1]; // two frames at one time
    replay.AddRecorder(&s.stream);
    s.stream.startStopFrames = {0, 4};
    for (int g : {0, 1, 2, 3})
        s.stream.AddFrame(g);

    replay.frameIter = 0;
    clock.now = 0.25f; // playback lags: two intervals past frame 0
    s.stream.PlayFrame();
    // 0.25 / 0.125 = 2, logged as 200, so code that applies samples has to limit the factor itself
    // if it must not overshoot. back() skips the start callbacks logged before the blend.
    EXPECT_EQ(s.Take().back(), "blend 0>1 200");
    replay.frameIter = 1;
    s.stream.PlayFrame();
    // Frames 1 and 2 are both at 0.125, and dividing by that zero interval would give no usable
    // factor, so no blend is made.
    EXPECT_TRUE(s.Take().empty());
}

TEST_F(RecordingStreamTest, SpecialStreams)
{
    MakeFrames(6);
    replay.AddRecorder(&s.stream);

    // No ranges: first and last frame reached at once, never blended.
    EXPECT_TRUE(PlayAt(0).empty());
    EXPECT_TRUE(s.stream.bFirstFrameSet);
    EXPECT_TRUE(s.stream.bLastFrameSet);

    // A single-frame range never interpolates.
    s.stream.startStopFrames = {2, 3};
    s.stream.AddFrame(2);
    EXPECT_TRUE(PlayAt(1).empty());
    // Frame 2 is both the first and the last of its range and counts as the last, so the finish
    // callbacks come without the start ones.
    EXPECT_EQ(PlayAt(2), (std::vector<std::string>{"OnFinished", "FinishedPlayback"}));

    // Playback not allowed: finished from the first frame.
    LoggedStream off;
    off.stream.controller = &replay;
    off.stream.bPlaybackAllowed = false;
    off.stream.startStopFrames = {0, 6};
    replay.frameIter = 0;
    off.stream.PlayFrame();
    EXPECT_TRUE(off.stream.bLastFrameSet);
    EXPECT_TRUE(off.Take().empty());

    // Ignoring results: states and callbacks as usual, no samples applied.
    LoggedStream ignoring;
    ignoring.stream.controller = &replay;
    ignoring.stream.bIgnoreResults = true;
    ignoring.stream.startStopFrames = {0, 3};
    for (int g : {0, 1, 2})
        ignoring.stream.AddFrame(g);
    replay.frameIter = 0;
    ignoring.stream.PlayFrame();
    EXPECT_EQ(ignoring.Take(), (std::vector<std::string>{"OnStarted", "StartedPlayback"}));
    replay.frameIter = 2;
    ignoring.stream.PlayFrame();
    EXPECT_EQ(ignoring.Take(), (std::vector<std::string>{"OnFinished", "FinishedPlayback"}));
    EXPECT_TRUE(ignoring.stream.bLastFrameSet);
}

TEST_F(RecordingStreamTest, SamplesThatDoNotMatchTheRangesAreNotRead)
{
    MakeFrames(6);
    replay.AddRecorder(&s.stream);
    s.stream.startStopFrames = {0, 6};
    s.stream.AddFrame(0); // one sample for a range of six
    // Frame 3 would need samples 3 and 4, which do not exist. The start callbacks still run, even
    // though playback enters in the middle of the range.
    EXPECT_EQ(PlayAt(3), (std::vector<std::string>{"OnStarted", "StartedPlayback"}));
}

TEST_F(RecordingStreamTest, RangeListsAreWrittenAsUnsigned16AndCheckedWhenRead)
{
    MakeFrames(10);
    replay.AddRecorder(&s.stream);
    s.stream.startStopFrames = {0, 4, 6, 10};
    ReplayWriter w;
    int count = 0;
    std::vector<float> ts;
    s.stream.WriteTimeStamps(w, count, ts);
    EXPECT_EQ(w.Bytes(), (Bytes{0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x06, 0x00, 0x0A, 0x00}));
    // Counts samples, not replay frames: 4 + 4. ts has one time per sample, so entry 4 is the
    // first of the second range, which is frame 6.
    EXPECT_EQ(count, 8);
    EXPECT_EQ(ts[4], 6 * 0.125f);

    LoggedStream reread;
    reread.stream.controller = &replay;
    ReplayReader r(w.Bytes());
    reread.stream.ReadTimeStamps(r, count, ts);
    EXPECT_EQ(reread.stream.startStopFrames, s.stream.startStopFrames);
    EXPECT_EQ(count, 8);

    const std::vector<std::vector<int>> bad = {
        {0, 11},       // past the replay's frames
        {0, 4, 6},     // not pairs
        {5, 2},        // backwards
        {0, 6, 4, 8},  // overlapping
    };
    for (const auto& ranges : bad) {
        ReplayWriter bw;
        ReplayFunctions::WriteUInt16List(ranges, bw);
        LoggedStream target;
        target.stream.controller = &replay;
        ReplayReader br(bw.Bytes());
        EXPECT_THROW(target.stream.ReadTimeStamps(br, count, ts), ReplayReader::Error) << ranges.size();
    }
}

TEST_F(RecordingStreamTest, ZeroLengthRangesReadAsNoFrames)
{
    MakeFrames(10);
    replay.AddRecorder(&s.stream);
    int count = -1;
    std::vector<float> ts;
    {
        // A stream that holds no frames may carry a range of length 0.
        ReplayWriter w;
        ReplayFunctions::WriteUInt16List({3, 3}, w);
        ReplayReader r(w.Bytes());
        s.stream.ReadTimeStamps(r, count, ts);
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(PlayAt(3).empty());
        EXPECT_TRUE(s.stream.bLastFrameSet);
    }

    // Between two ranges it takes no samples: frame 6 uses sample 4.
    LoggedStream mid;
    replay.AddRecorder(&mid.stream);
    ReplayWriter w;
    ReplayFunctions::WriteUInt16List({0, 4, 4, 4, 6, 10}, w);
    ReplayReader r(w.Bytes());
    mid.stream.ReadTimeStamps(r, count, ts);
    // 4 + 0 + 4. The empty range begins where the first one ends, so ranges may touch although
    // they may not overlap.
    EXPECT_EQ(count, 8);
    for (int g : {0, 1, 2, 3, 6, 7, 8, 9})
        mid.stream.AddFrame(g);
    replay.frameIter = 5;
    mid.stream.PlayFrame();
    EXPECT_TRUE(mid.Take().empty());
    replay.frameIter = 6;
    clock.now = 6 * 0.125f + 0.0625f;
    mid.stream.PlayFrame();
    EXPECT_EQ(mid.Take(), (std::vector<std::string>{"OnStarted", "StartedPlayback", "blend 6>7 50"}));
}

TEST(GenericRecordingSystemTest, EventsFireOnceWhenTheirTimeHasPassed)
{
    std::vector<int> fired;
    GenericRecordingSystem<int> events([&](const int& v) { fired.push_back(v); },
                                       [](ReplayReader& r) { return static_cast<int>(r.ReadByte()); },
                                       [](ReplayWriter& w, const int& v) { w.WriteByte(static_cast<uint8_t>(v)); });
    events.AddItem(0.5f, 1);
    events.AddItem(0.5f, 2);
    events.AddItem(1.0f, 3);
    events.Update(5.0f); // recording: the cursor is past its own events
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(events.active());

    // Adding items moves the cursor past them, so without going back to the start they would stay
    // silent.
    events.Reset();
    events.Update(0.5f); // equal time: not yet
    EXPECT_TRUE(fired.empty());
    events.Update(0.6f);
    // Items with the same time fire in one update, in the order they were added.
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));
    events.Update(2.0f);
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(events.GetItems(), (std::vector<int>{1, 2, 3}));

    ReplayWriter w;
    events.Write(w);
    // Reading uses just the read callback, so the ones for firing and writing can be null here.
    GenericRecordingSystem<int> copy(nullptr, events.onRead, nullptr);
    ReplayReader r(w.Bytes());
    copy.Read(r);
    EXPECT_EQ(r.Remaining(), 0u);
    ASSERT_EQ(copy.items.size(), 3u);
    EXPECT_EQ(copy.items[2].timestamp, 1.0f);
    EXPECT_EQ(copy.GetItems(), (std::vector<int>{1, 2, 3}));

    // An empty list takes 4 bytes and reads back without touching the list.
    GenericRecordingSystem<int> empty(nullptr, events.onRead, events.onWrite);
    ReplayWriter ew;
    empty.Write(ew);
    EXPECT_EQ(ew.Bytes(), (Bytes{0x01, 0x00, 0x00, 0x00}));
    ReplayReader er(ew.Bytes());
    copy.Read(er);
    EXPECT_EQ(copy.items.size(), 3u);
}

} // namespace
} // namespace korvan
