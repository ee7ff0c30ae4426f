#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/JsonLinesQueue.h"

namespace platform {

// The resource-flow analytics SDK: where the game's currencies come from
// (sources) and go to (sinks). Initialised once at start-up with the build's
// version; events before that wait with the rest. It sends in batches and
// when Send is called. Desktop stand-in: "services/resource-flow.jsonl" in
// the data folder. Main thread.
class ResourceFlowSdk {
public:
    enum class Flow { Source = 1, Sink = 2 };

    static constexpr const char* FILE_NAME = "resource-flow.jsonl";
    static constexpr size_t BATCH = 50;

    static void Initialize(std::string_view buildVersion);
    static bool IsInitialized();
    static void ResourceEvent(Flow flow, std::string_view currency, int32_t amount, std::string_view itemType,
                              std::string_view itemId);
    static bool Send();

    static JsonLinesQueue& queue();
    static void Reset();
};

} // namespace platform
