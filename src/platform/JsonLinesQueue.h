#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

// The outbox of a desktop stand-in of an outside service (analytics,
// attribution, crash reports): records wait in a bounded in-memory queue
// until the service is asked to send them; sending appends them, one JSON
// object per line, to the service's file under the app's data folder
// ("services/<file>"). A full queue drops its oldest record. Every record
// gets a "seq" number, increasing across all the services of the process,
// so their files show in which order the services were called. Main thread.
class JsonLinesQueue {
public:
    using Record = nlohmann::ordered_json;

    static constexpr size_t DEFAULT_CAPACITY = 1000;

    // `autoSendAt`: the queue sends by itself once it holds that many
    // records (0: only when asked).
    JsonLinesQueue(std::string fileName, size_t capacity = DEFAULT_CAPACITY, size_t autoSendAt = 0);

    // Queues a record (an object; "seq" is added in front).
    void Push(Record record);
    const std::deque<Record>& records() const { return records_; }
    // Records dropped because the queue was full.
    size_t dropped() const { return dropped_; }

    // Appends the queued records to the file and empties the queue. False
    // when the file cannot be written: the records stay queued.
    bool Send();
    // The file the records are sent to.
    std::filesystem::path path() const;
    // Records sent so far by this queue.
    size_t sent() const { return sent_; }

    // Forgets the queued records and the counts (the file stays).
    void Clear();

private:
    std::string fileName_;
    size_t capacity_;
    size_t autoSendAt_;
    std::deque<Record> records_;
    size_t dropped_ = 0;
    size_t sent_ = 0;
};

} // namespace platform
