#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "replay/ReplayReader.h"
#include "replay/ReplayWriter.h"

namespace korvan {

class BaseReplay;

// The base of every per-object track of a replay. A stream samples its object
// only while its recording is on, so its samples cover one or more ranges
// [start, end) of the replay's global frame indexes; the samples of all its
// ranges are kept back to back. In playback the base maps the replay's played
// frame onto the stream's samples, tells the derived stream when playback of
// a range starts and ends, and hands it two neighbouring samples with the
// blend factor between them.
class BaseRecordingStream {
public:
    // The base of one sample; each stream derives its own.
    struct Frame {
        virtual ~Frame() = default;
    };

    enum class FrameInterpolationState { BEFORE_PLAYBACK = 0, DURING_PLAYBACK = 1, AFTER_PLAYBACK = 2 };

    BaseRecordingStream() = default;
    BaseRecordingStream(const BaseRecordingStream&) = delete;
    BaseRecordingStream& operator=(const BaseRecordingStream&) = delete;
    virtual ~BaseRecordingStream() = default;

    // One sample per recorded frame, in recording order.
    std::vector<std::unique_ptr<Frame>> frames;
    BaseReplay* controller = nullptr;
    // While recording: the open range's first frame and one past its last.
    // While playing: the range being played. -1 when unset.
    int firstTimeStampIdx = -1;
    int lastTimeStampIdx = -1;
    // Whether the stream's object goes back to the physics simulation when
    // playback ends.
    bool bReturnPhysics = true;
    // Closed ranges as consecutive (start, end) pairs, in recording order.
    std::vector<int> startStopFrames;
    // Playback keeps tracking ranges and states but applies no samples.
    bool bIgnoreResults = false;
    FrameInterpolationState lastFrameInterpolationState = FrameInterpolationState::BEFORE_PLAYBACK;
    bool bFirstFrameSet = false;
    bool bLastFrameSet = false;
    // When false the stream plays nothing and counts as finished.
    bool bPlaybackAllowed = true;
    std::function<void()> OnStartedPlayback;
    std::function<void()> OnFinishedPlayback;
    // Whenever the played frame enters a range / reaches a range's final frame.
    std::function<void()> OnStarted;
    std::function<void()> OnFinished;
    // The stream records when its replay records a frame.
    bool bRecordingActive = false;

    // Range bookkeeping; a derived stream calls it first and then appends its sample.
    virtual void RecordFrame();
    virtual void StartedPlayback();
    // Applies the blend of two samples; nothing in the base.
    virtual void Interpolate(const Frame& fr1_, const Frame& fr2_, float interpolation, float frametime);
    virtual void FinishedPlayback();
    virtual void ReturnPhysics();
    virtual void Read(ReplayReader& bin);
    virtual void Write(ReplayWriter& bin);

    void SetRecordingController(BaseReplay* replay) { controller = replay; }
    void StartRecording() { bRecordingActive = true; }
    void EndRecording();
    void PushAnyPendingFrameIndexes();

    // The playback step for the replay's current frame.
    void PlayFrame();

    // The replay times of the stream's samples, range by range.
    std::vector<float> GetLocalTimestamps() const;

    // Writes the range list, then gives back the local timestamps the derived
    // stream encodes its samples against.
    void WriteTimeStamps(ReplayWriter& bin, int& frameCount, std::vector<float>& timestamps);
    // A sampled stream's opening: its version and range list. Gives back the
    // local timestamps of its samples (none: nothing more to write); samples
    // that do not match the ranges throw ReplayWriter::Error naming `what`.
    std::vector<float> WriteVersionAndTimeStamps(ReplayWriter& bin, int version, const char* what);
    // Reads the range list (appending) and gives back the local timestamps.
    // The replay's frame timestamps must already be read; a range list that
    // is not ascending pairs inside them throws ReplayReader::Error.
    void ReadTimeStamps(ReplayReader& bin, int& frameCount, std::vector<float>& timestamps);

    // Whether startStopFrames is a list of ascending (start, end) pairs that
    // lie inside the given number of frames (a pair may be empty).
    bool RangesValid(size_t frameCount) const;
    // Total length of all closed ranges.
    size_t RangeFrameCount() const;

private:
    size_t ControllerFrameCount() const;
};

} // namespace korvan
