/*
 * Turns analytics events into JSON records and pushes them onto one shared queue, created on first
 * use; sending and clearing act on that same queue.
 */
#include "platform/AnalyticsSdk.h"

namespace platform {

JsonLinesQueue& AnalyticsSdk::queue()
{
    static JsonLinesQueue q(FILE_NAME, JsonLinesQueue::DEFAULT_CAPACITY, BATCH);
    return q;
}

void AnalyticsSdk::LogEvent(std::string_view name, const std::vector<Parameter>& parameters)
{
    // A list, not a map: the SDK keeps the parameters as given.
    JsonLinesQueue::Record params = JsonLinesQueue::Record::array();
    for (const Parameter& p : parameters) {
        JsonLinesQueue::Record entry = {{"name", p.name}};
        std::visit(
            [&entry](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // The tag is chosen from the alternative's type, not its value: an int64_t 5 gives
                // "long", a double 5.0 gives "double". An alternative added to the variant would
                // also be tagged "double" unless it gets a case here.
                entry["type"] = std::is_same_v<T, std::string> ? "string" : std::is_same_v<T, int64_t> ? "long" : "double";
                entry["value"] = v;
            },
            p.value);
        params.push_back(std::move(entry));
    }
    queue().Push({{"name", name}, {"parameters", std::move(params)}});
}

void AnalyticsSdk::LogEvent(std::string_view name)
{
    queue().Push({{"name", name}});
}

bool AnalyticsSdk::Send()
{
    return queue().Send();
}

void AnalyticsSdk::Reset()
{
    queue().Clear();
}

} // namespace platform
