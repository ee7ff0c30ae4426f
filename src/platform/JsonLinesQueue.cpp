/*
 * Stamps each pushed record with a process-wide number, holds it in a bounded deque, and appends
 * the whole deque to a file as JSON lines when Send runs. Push calls Send itself once the
 * automatic threshold is reached. A failed Send leaves the deque as it was for the next attempt.
 */
#include "platform/JsonLinesQueue.h"

#include <fstream>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/io/AppFolders.h"

namespace platform {

namespace {
// Shared by all queues and left alone by Clear, so numbers do not restart within a process.
uint64_t nextSeq = 1;
} // namespace

// A capacity of 0 becomes 1, so Push never pops from an empty deque.
JsonLinesQueue::JsonLinesQueue(std::string fileName, size_t capacity, size_t autoSendAt)
    : fileName_(std::move(fileName)), capacity_(capacity > 0 ? capacity : 1), autoSendAt_(autoSendAt)
{
}

void JsonLinesQueue::Push(Record record)
{
    Record stamped = Record::object();
    stamped["seq"] = nextSeq++;
    if (record.is_object()) {
        // A "seq" brought by the caller is skipped, otherwise it would overwrite the stamp.
        for (auto& [key, value] : record.items())
            if (key != "seq")
                stamped[key] = value;
    } else {
        stamped["value"] = std::move(record);
    }
    if (records_.size() >= capacity_) {
        records_.pop_front();
        ++dropped_;
    }
    records_.push_back(std::move(stamped));
    if (autoSendAt_ > 0 && records_.size() >= autoSendAt_)
        Send();
}

std::filesystem::path JsonLinesQueue::path() const
{
    return engine::AppFolders::Data() / "services" / fileName_;
}

bool JsonLinesQueue::Send()
{
    if (records_.empty())
        return true;
    const std::filesystem::path file = path();
    std::error_code ec;
    // The error code is not looked at: a missing folder shows up as a failed open below.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out) {
        engine::Log::Warning("service outbox " + file.string() + " cannot be written; " +
                             std::to_string(records_.size()) + " records kept");
        return false;
    }
    std::string lines;
    for (const Record& r : records_) {
        // Invalid UTF-8 in a text is replaced rather than failing the send.
        lines += r.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        lines += '\n';
    }
    out << lines;
    out.flush();
    if (!out) {
        engine::Log::Warning("service outbox " + file.string() + " write failed; records kept");
        return false;
    }
    sent_ += records_.size();
    records_.clear();
    return true;
}

void JsonLinesQueue::Clear()
{
    records_.clear();
    dropped_ = 0;
    sent_ = 0;
}

} // namespace platform
