#pragma once

#include <string>
#include <string_view>

#include "platform/JsonLinesQueue.h"

namespace platform {

// The crash-report SDK: log lines and custom keys that go with the next
// report, and caught exceptions reported as non-fatal. It sends when Send
// is called (the app going to the background or quitting). Desktop
// stand-in: "services/crash-reports.jsonl" in the data folder; the custom
// keys are kept and written with every send. Main thread.
class CrashReportSdk {
public:
    static constexpr const char* FILE_NAME = "crash-reports.jsonl";

    static void Log(std::string_view message);
    static void SetCustomKey(std::string_view key, std::string_view value);
    // The current value of a custom key ("" when unset).
    static std::string CustomKey(std::string_view key);
    static void LogException(std::string_view type, std::string_view message);
    static bool Send();

    static JsonLinesQueue& queue();
    static void Reset();
};

} // namespace platform
