/*
 * Turns start-up and currency events into small keyed records and pushes them onto one shared
 * queue, which Send and Reset also act on.
 */
#include "platform/ResourceFlowSdk.h"

namespace platform {

namespace {
bool initialized = false;
} // namespace

JsonLinesQueue& ResourceFlowSdk::queue()
{
    // Built on first use, so an event that comes before Initialize still finds its queue.
    static JsonLinesQueue q(FILE_NAME, JsonLinesQueue::DEFAULT_CAPACITY, BATCH);
    return q;
}

void ResourceFlowSdk::Initialize(std::string_view buildVersion)
{
    // A repeated call adds no second init record, whatever build it names, until Reset lowers the
    // flag.
    if (initialized)
        return;
    initialized = true;
    queue().Push({{"kind", "init"}, {"build", buildVersion}});
}

bool ResourceFlowSdk::IsInitialized()
{
    return initialized;
}

void ResourceFlowSdk::ResourceEvent(Flow flow, std::string_view currency, int32_t amount, std::string_view itemType,
                                    std::string_view itemId)
{
    queue().Push({{"kind", "resource"},
                  {"flow", flow == Flow::Source ? "source" : "sink"},
                  {"currency", currency},
                  {"amount", amount},
                  {"itemType", itemType},
                  {"itemId", itemId}});
}

bool ResourceFlowSdk::Send()
{
    return queue().Send();
}

void ResourceFlowSdk::Reset()
{
    initialized = false;
    queue().Clear();
}

} // namespace platform
