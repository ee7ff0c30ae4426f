#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/JsonLinesQueue.h"

namespace platform {

// The analytics SDK: events with a list of parameters, each a name with a
// text, 64-bit integer or double value. It sends on its own schedule: in
// batches of BATCH events, and whenever Send is called (the app going to
// the background or quitting). Desktop stand-in: the batches go to
// "services/analytics-sdk.jsonl" in the data folder. Main thread.
class AnalyticsSdk {
public:
    struct Parameter {
        std::string name;
        std::variant<std::string, int64_t, double> value;
    };

    static constexpr const char* FILE_NAME = "analytics-sdk.jsonl";
    static constexpr size_t BATCH = 50;

    static void LogEvent(std::string_view name, const std::vector<Parameter>& parameters);
    static void LogEvent(std::string_view name);
    static bool Send();

    static JsonLinesQueue& queue();
    static void Reset();
};

} // namespace platform
