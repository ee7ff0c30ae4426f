/*
 * Builds one JSON record for each custom event or transaction, marked by its "kind" field, and
 * keeps them in a shared queue until FlushEvents sends them.
 */
#include "platform/AnalyticsService.h"

namespace platform {

namespace {
JsonLinesQueue::Record ToJson(const AnalyticsService::Value& value)
{
    // The visitor receives the held alternative with its own type, so the record is built from the
    // string, int32_t, float or bool itself.
    return std::visit([](const auto& v) { return JsonLinesQueue::Record(v); }, value);
}
} // namespace

JsonLinesQueue& AnalyticsService::queue()
{
    static JsonLinesQueue q(FILE_NAME, JsonLinesQueue::DEFAULT_CAPACITY, JsonLinesQueue::DEFAULT_CAPACITY);
    return q;
}

void AnalyticsService::CustomEvent(std::string_view name, const Map& data)
{
    // An empty map still produces an empty "data" object, whereas the overload without a map
    // leaves the field out.
    JsonLinesQueue::Record params = JsonLinesQueue::Record::object();
    for (const auto& [key, value] : data)
        params[key] = ToJson(value);
    queue().Push({{"kind", "custom"}, {"name", name}, {"data", std::move(params)}});
}

void AnalyticsService::CustomEvent(std::string_view name)
{
    queue().Push({{"kind", "custom"}, {"name", name}});
}

void AnalyticsService::Transaction(std::string_view productId, double price, std::string_view currency,
                                   std::string_view receipt, std::string_view signature)
{
    queue().Push({{"kind", "transaction"},
                  {"productId", productId},
                  {"price", price},
                  {"currency", currency},
                  {"receipt", receipt},
                  {"signature", signature}});
}

bool AnalyticsService::FlushEvents()
{
    return queue().Send();
}

void AnalyticsService::Reset()
{
    queue().Clear();
}

} // namespace platform
