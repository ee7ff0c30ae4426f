#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/JsonLinesQueue.h"

namespace platform {

// The engine's analytics service: custom events (a name, optionally with a
// map of typed values), store transactions, and a send of the queued events
// on request. Desktop stand-in: events wait in a bounded queue and are sent
// to "services/engine-analytics.jsonl" in the data folder when flushed.
// Main thread.
class AnalyticsService {
public:
    using Value = std::variant<std::string, int32_t, float, bool>;
    // Key to value, in the order given (a repeated key keeps its first
    // place and takes the later value).
    using Map = std::vector<std::pair<std::string, Value>>;

    static constexpr const char* FILE_NAME = "engine-analytics.jsonl";

    static void CustomEvent(std::string_view name, const Map& data);
    static void CustomEvent(std::string_view name);
    static void Transaction(std::string_view productId, double price, std::string_view currency,
                            std::string_view receipt, std::string_view signature);
    // Sends the queued events now (false when the file cannot be written).
    static bool FlushEvents();

    static JsonLinesQueue& queue();
    // Forgets the queued events (tests).
    static void Reset();
};

} // namespace platform
