/*
 * Ties one stream's samples to the frame numbers of its replay. While recording, RecordFrame
 * stretches an open range and EndRecording closes it into startStopFrames. In playback, PlayFrame
 * finds the range around the replay's frame, works out the matching sample and calls Interpolate.
 * A file holds the ranges but not the samples' times, which are rebuilt from the controller's
 * timestamps, so the controller and its timestamps must be in place before a stream is read or
 * written.
 */
#include "replay/BaseRecordingStream.h"

#include <algorithm>
#include <cfloat>
#include <string>

#include "replay/BaseReplay.h"
#include "replay/ReplayFunctions.h"

namespace korvan {

void BaseRecordingStream::RecordFrame()
{
    if (!controller)
        return;
    // The replay raises frameCount before it calls its streams, so the frame being recorded has
    // index frameCount - 1. A stream that joins at the sixth frame gets 5 and 6, and two frames
    // later 5 and 8: three samples, with the end exclusive.
    if (firstTimeStampIdx == -1)
        firstTimeStampIdx = controller->frameCount - 1;
    lastTimeStampIdx = controller->frameCount;
}

void BaseRecordingStream::StartedPlayback()
{
    if (OnStartedPlayback)
        OnStartedPlayback();
}

void BaseRecordingStream::Interpolate(const Frame&, const Frame&, float, float) {}

void BaseRecordingStream::FinishedPlayback()
{
    if (OnFinishedPlayback)
        OnFinishedPlayback();
}

void BaseRecordingStream::ReturnPhysics() {}
void BaseRecordingStream::Read(ReplayReader&) {}
void BaseRecordingStream::Write(ReplayWriter&) {}

void BaseRecordingStream::EndRecording()
{
    PushAnyPendingFrameIndexes();
    bRecordingActive = false;
}

void BaseRecordingStream::PushAnyPendingFrameIndexes()
{
    // Resetting both to -1 makes a second call harmless and lets the next RecordFrame open a new
    // range.
    if (firstTimeStampIdx != -1 && lastTimeStampIdx != -1) {
        startStopFrames.push_back(firstTimeStampIdx);
        startStopFrames.push_back(lastTimeStampIdx);
        firstTimeStampIdx = -1;
        lastTimeStampIdx = -1;
    }
}

void BaseRecordingStream::PlayFrame()
{
    if (!bPlaybackAllowed) {
        // BaseReplay::PlayFrame waits for bLastFrameSet on its streams, so a barred stream must
        // raise it or the replay would not complete.
        bFirstFrameSet = bLastFrameSet = true;
        return;
    }
    if (!controller)
        return;
    const int f = controller->frameIter;
    const size_t n = startStopFrames.size();
    size_t sum = 0;
    // Neighbouring entries are taken as intervals: an even i is a range, an odd i the gap after
    // it. With {0, 3, 10, 14} and f = 11, the first range adds 3 to sum, the gap adds nothing, and
    // i = 2 matches with a start of 10. If nothing matches, the indexes from the last call stand.
    for (size_t i = 0; i + 1 < n; ++i) {
        if (startStopFrames[i] <= f && f < startStopFrames[i + 1]) {
            if (i % 2 == 1) {
                // In a gap there is nothing to play, and the unset indexes end the call below
                // before any callback.
                firstTimeStampIdx = -1;
                lastTimeStampIdx = -1;
            } else {
                firstTimeStampIdx = startStopFrames[i];
                lastTimeStampIdx = startStopFrames[i + 1];
            }
            break;
        }
        if (i % 2 == 0)
            sum += static_cast<size_t>(startStopFrames[i + 1] - startStopFrames[i]);
    }
    // An empty stream counts as both started and finished. Ends are exclusive, so for {10, 14} the
    // last frame is set from frame 13 on.
    bFirstFrameSet = n == 0 || f >= startStopFrames[0];
    bLastFrameSet = n == 0 || f >= startStopFrames[n - 1] - 1;

    if (firstTimeStampIdx == -1 || lastTimeStampIdx == -1)
        return;
    // Happens when the replay has gone back, as after a Reset, while the indexes still name a
    // later range.
    if (f < firstTimeStampIdx) {
        lastFrameInterpolationState = FrameInterpolationState::BEFORE_PLAYBACK;
        return;
    }
    // The final sample has no neighbour to blend towards, so {10, 14} blends on frames 10 to 12
    // and finishes on 13. The state check lets the callbacks run once per range, and
    // FinishedPlayback waits for the last range.
    if (f >= lastTimeStampIdx - 1) {
        if (lastFrameInterpolationState != FrameInterpolationState::AFTER_PLAYBACK) {
            if (OnFinished)
                OnFinished();
            if (bLastFrameSet)
                FinishedPlayback();
            lastFrameInterpolationState = FrameInterpolationState::AFTER_PLAYBACK;
        }
        return;
    }
    if (lastFrameInterpolationState != FrameInterpolationState::DURING_PLAYBACK) {
        if (OnStarted)
            OnStarted();
        if (bFirstFrameSet)
            StartedPlayback();
        lastFrameInterpolationState = FrameInterpolationState::DURING_PLAYBACK;
    }

    const auto& timestamps = controller->frameTimestamps;
    if (f < 0 || static_cast<size_t>(f) + 1 >= timestamps.size())
        return;
    const float frametime = timestamps[f + 1] - timestamps[f];
    // Turns away a zero step, which would divide by zero below, and, being negated, NaN as well.
    if (!(frametime > FLT_TRUE_MIN))
        return;
    // Samples of earlier ranges come first in frames: in the example above, 3 + (11 - 10) gives
    // sample 4.
    const size_t local = sum + static_cast<size_t>(f - firstTimeStampIdx);
    // Samples that do not match the ranges (never so for a recorded or
    // checked stream) are left alone rather than read past the end.
    if (local + 1 >= frames.size() || !frames[local] || !frames[local + 1])
        return;
    // Tested this late so that range tracking and callbacks have already run.
    if (bIgnoreResults)
        return;
    const float now = controller->CurrentReplayTime();
    // With neighbouring times 2.00 and 2.05 and now at 2.02 the factor is 0.4. It is not clamped
    // and passes 1 when the frame index lags behind the clock.
    Interpolate(*frames[local], *frames[local + 1], (now - timestamps[f]) / frametime, frametime);
}

std::vector<float> BaseRecordingStream::GetLocalTimestamps() const
{
    std::vector<float> result;
    if (!controller)
        return result;
    const auto& timestamps = controller->frameTimestamps;
    result.reserve(RangeFrameCount());
    // Steps by pairs to skip the gaps, and clamps each range to the timestamps there are.
    for (size_t i = 0; i + 1 < startStopFrames.size(); i += 2) {
        int start = std::max(startStopFrames[i], 0);
        int end = std::min<int>(startStopFrames[i + 1], static_cast<int>(timestamps.size()));
        for (int g = start; g < end; ++g)
            result.push_back(timestamps[g]);
    }
    return result;
}

size_t BaseRecordingStream::ControllerFrameCount() const
{
    return controller ? controller->frameTimestamps.size() : 0;
}

bool BaseRecordingStream::RangesValid(size_t frameCount) const
{
    if (startStopFrames.size() % 2 != 0)
        return false;
    int previous = 0;
    for (size_t i = 0; i < startStopFrames.size(); ++i) {
        // An end may equal the frame count, being exclusive. For 10 frames {0, 4, 4, 10} passes,
        // while {0, 4, 3, 10} fails because it steps back.
        const int v = startStopFrames[i];
        // A range of length 0 holds no samples and is harmless: a stream
        // without frames may be written with one.
        if (v < previous || static_cast<size_t>(v) > frameCount)
            return false;
        previous = v;
    }
    return true;
}

size_t BaseRecordingStream::RangeFrameCount() const
{
    size_t total = 0;
    for (size_t i = 0; i + 1 < startStopFrames.size(); i += 2)
        if (startStopFrames[i + 1] > startStopFrames[i])
            total += static_cast<size_t>(startStopFrames[i + 1] - startStopFrames[i]);
    return total;
}

std::vector<float> BaseRecordingStream::WriteVersionAndTimeStamps(ReplayWriter& bin, int version, const char* what)
{
    bin.WriteUInt16(static_cast<uint16_t>(version));
    int n = 0;
    std::vector<float> timestamps;
    WriteTimeStamps(bin, n, timestamps);
    // Zero timestamps pass whatever frames holds, since the caller then writes no samples.
    if (n != 0 && static_cast<size_t>(n) != frames.size())
        throw ReplayWriter::Error(std::string("a ") + what + " stream's samples do not match its ranges");
    return timestamps;
}

void BaseRecordingStream::WriteTimeStamps(ReplayWriter& bin, int& frameCount, std::vector<float>& timestamps)
{
    // Checked before anything is written, because GetLocalTimestamps would quietly clamp a range
    // that runs past the replay.
    if (!RangesValid(ControllerFrameCount()))
        throw ReplayWriter::Error("a stream's ranges do not match its replay's frames");
    ReplayFunctions::WriteUInt16List(startStopFrames, bin);
    timestamps = GetLocalTimestamps();
    frameCount = static_cast<int>(timestamps.size());
}

void BaseRecordingStream::ReadTimeStamps(ReplayReader& bin, int& frameCount, std::vector<float>& timestamps)
{
    ReplayFunctions::ReadUInt16List(bin, startStopFrames);
    // Without a controller the frame count is 0, so only an empty list or zero entries get
    // through.
    if (!RangesValid(ControllerFrameCount()))
        throw ReplayReader::Error("a stream's ranges do not match its replay's frames");
    timestamps = GetLocalTimestamps();
    frameCount = static_cast<int>(timestamps.size());
}

} // namespace korvan
