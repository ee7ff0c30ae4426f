#pragma once

#include <functional>
#include <memory>

#include "replay/BaseRecordingStream.h"

namespace korvan {

// A per-frame track of one value of type T on a target of type X whose
// sampling, playback and file coding are callbacks. The stream adds nothing
// of its own to the file: the callbacks write whatever they need (a stream
// whose callbacks leave out the range list has no ranges after reading and
// plays nothing).
template <class T, class X>
class GenericRecordingStream : public BaseRecordingStream {
public:
    struct GenericRecordingFrame : BaseRecordingStream::Frame {
        explicit GenericRecordingFrame(T value) : data(std::move(value)) {}
        T data;
    };

    using PlayFrameValue = std::function<void(const T& from, const T& to, float interpolation, float frametime)>;
    using GetFrameValue = std::function<T()>;
    using ReadData = std::function<void(ReplayReader&)>;
    using WriteData = std::function<void(ReplayWriter&)>;

    GenericRecordingStream(int framesToAllocate, PlayFrameValue onPlayFrameValue, GetFrameValue onGetFrameValue,
                           ReadData onRead, WriteData onWrite)
        : onPlayFrameValue(std::move(onPlayFrameValue)),
          onGetFrameValue(std::move(onGetFrameValue)),
          onRead(std::move(onRead)),
          onWrite(std::move(onWrite))
    {
        if (framesToAllocate > 0)
            frames.reserve(static_cast<size_t>(framesToAllocate));
    }

    PlayFrameValue onPlayFrameValue;
    GetFrameValue onGetFrameValue;
    ReadData onRead;
    WriteData onWrite;
    X* target = nullptr;

    void SetTargets(X* newTarget) { target = newTarget; }

    // Appends a sample (used by read callbacks when they rebuild the frames).
    void AddFrame(T value) { frames.push_back(std::make_unique<GenericRecordingFrame>(std::move(value))); }
    const T& FrameData(size_t index) const { return static_cast<const GenericRecordingFrame&>(*frames[index]).data; }

    void RecordFrame() override
    {
        BaseRecordingStream::RecordFrame();
        AddFrame(onGetFrameValue ? onGetFrameValue() : T{});
    }

    void Interpolate(const Frame& fr1_, const Frame& fr2_, float interpolation, float frametime) override
    {
        if (onPlayFrameValue)
            onPlayFrameValue(static_cast<const GenericRecordingFrame&>(fr1_).data,
                             static_cast<const GenericRecordingFrame&>(fr2_).data, interpolation, frametime);
    }

    void Read(ReplayReader& bin) override
    {
        if (onRead)
            onRead(bin);
    }

    void Write(ReplayWriter& bin) override
    {
        if (onWrite)
            onWrite(bin);
    }
};

} // namespace korvan
