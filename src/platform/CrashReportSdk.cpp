/*
 * Turns log lines, key changes and caught exceptions into JSON records on one shared queue, which
 * Send writes out. The custom keys also live in a map beside the queue, so their latest values can
 * be read back and added to a send.
 */
#include "platform/CrashReportSdk.h"

#include <map>

namespace platform {

namespace {
std::map<std::string, std::string, std::less<>>& Keys()
{
    static std::map<std::string, std::string, std::less<>> keys;
    return keys;
}
} // namespace

JsonLinesQueue& CrashReportSdk::queue()
{
    // Built at the first use, so no file name or queue is touched during static initialisation.
    static JsonLinesQueue q(FILE_NAME, JsonLinesQueue::DEFAULT_CAPACITY, JsonLinesQueue::DEFAULT_CAPACITY);
    return q;
}

void CrashReportSdk::Log(std::string_view message)
{
    queue().Push({{"kind", "log"}, {"message", message}});
}

void CrashReportSdk::SetCustomKey(std::string_view key, std::string_view value)
{
    Keys()[std::string(key)] = std::string(value);
    queue().Push({{"kind", "key"}, {"key", key}, {"value", value}});
}

std::string CrashReportSdk::CustomKey(std::string_view key)
{
    auto found = Keys().find(key);
    return found == Keys().end() ? std::string() : found->second;
}

void CrashReportSdk::LogException(std::string_view type, std::string_view message)
{
    queue().Push({{"kind", "exception"}, {"type", type}, {"message", message}, {"fatal", false}});
}

bool CrashReportSdk::Send()
{
    // With nothing queued there is nothing to report, so the keys alone do not cause a send.
    if (queue().records().empty())
        return true;
    JsonLinesQueue::Record keys = JsonLinesQueue::Record::object();
    for (const auto& [k, v] : Keys())
        keys[k] = v;
    // Pushed last, so the snapshot follows the records it belongs to.
    queue().Push({{"kind", "keys"}, {"keys", std::move(keys)}});
    return queue().Send();
}

void CrashReportSdk::Reset()
{
    Keys().clear();
    queue().Clear();
}

} // namespace platform
