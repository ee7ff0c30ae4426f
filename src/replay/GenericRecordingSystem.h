#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "replay/ReplayFunctions.h"

namespace korvan {

// A list of timed events of type T, each fired once when playback passes its
// time; the per-event coding is supplied as callbacks. Layout: u16 version,
// u16 event count, then (when there are events) the event times as a
// timestamps block, each event's data, and whatever the list callback writes.
template <class T>
class GenericRecordingSystem {
public:
    struct GenericItem {
        float timestamp = 0.0f;
        T data{};
    };

    static constexpr int VERSION = 1;

    using Result = std::function<void(const T&)>;
    using ReadItem = std::function<T(ReplayReader&)>;
    using WriteItem = std::function<void(ReplayWriter&, const T&)>;
    using ReadList = std::function<void(ReplayReader&, GenericRecordingSystem&)>;
    using WriteList = std::function<void(ReplayWriter&, const GenericRecordingSystem&)>;

    GenericRecordingSystem(Result result, ReadItem onRead, WriteItem onWrite, ReadList onReadList = nullptr,
                           WriteList onWriteList = nullptr)
        : result(std::move(result)),
          onRead(std::move(onRead)),
          onWrite(std::move(onWrite)),
          onReadList(std::move(onReadList)),
          onWriteList(std::move(onWriteList))
    {
        items.reserve(20);
    }

    // The next event to fire.
    int current = 0;
    std::vector<GenericItem> items;
    Result result;
    ReadItem onRead;
    WriteItem onWrite;
    ReadList onReadList;
    WriteList onWriteList;

    // Appends an event and moves the cursor past it, so a list being recorded
    // never fires its own events.
    void AddItem(float timestamp, T data)
    {
        items.push_back(GenericItem{timestamp, std::move(data)});
        ++current;
    }

    // Fires every event whose time lies strictly before the given time.
    void Update(float timestamp)
    {
        while (current >= 0 && static_cast<size_t>(current) < items.size() &&
               timestamp > items[static_cast<size_t>(current)].timestamp) {
            T data = items[static_cast<size_t>(current)].data;
            ++current;
            if (result)
                result(data);
        }
    }

    void Reset() { current = 0; }

    std::vector<T> GetItems() const
    {
        std::vector<T> out;
        out.reserve(items.size());
        for (const auto& item : items)
            out.push_back(item.data);
        return out;
    }

    bool active() const { return current >= 0 && static_cast<size_t>(current) < items.size(); }

    void Write(ReplayWriter& bin) const
    {
        bin.WriteUInt16(static_cast<uint16_t>(VERSION));
        if (items.size() > 65535)
            throw ReplayWriter::Error("a replay list holds at most 65535 items");
        bin.WriteUInt16(static_cast<uint16_t>(items.size()));
        if (items.empty())
            return;
        std::vector<float> times;
        times.reserve(items.size());
        for (const auto& item : items)
            times.push_back(item.timestamp);
        ReplayFunctions::EncodeTimestamps(bin, times);
        if (onWrite)
            for (const auto& item : items)
                onWrite(bin, item.data);
        if (onWriteList)
            onWriteList(bin, *this);
    }

    void Read(ReplayReader& bin)
    {
        bin.ReadUInt16(); // version: any value is accepted
        const int count = bin.ReadUInt16();
        if (count == 0)
            return;
        auto times = ReplayFunctions::DecodeTimestamps(bin, count);
        std::vector<GenericItem> read;
        read.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            read.push_back(GenericItem{times[static_cast<size_t>(i)], onRead ? onRead(bin) : T{}});
        items = std::move(read);
        if (onReadList)
            onReadList(bin, *this);
    }
};

} // namespace korvan
