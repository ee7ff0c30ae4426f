/*
 * Queues attribution events behind a start check. Before InitSdk events collect and Send does
 * nothing; a start with the matching key opens sending, while a failed one clears the queue and
 * makes later events vanish. SetDeveloperKey must come before InitSdk, which compares the two
 * keys, and so must SetAppId and GetConversionData, whose values are read during the start.
 */
#include "platform/AttributionSdk.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace platform {

namespace {
struct State {
    std::string developerKey;
    std::string appId;
    std::string receiverName;
    bool started = false;
    // Set by a failed start and cleared by a successful one. It differs from merely not started,
    // when events are still queued.
    bool refused = false;
    // The pointers are not owned: a receiver must be unregistered before it is destroyed.
    std::vector<std::pair<std::string, AttributionSdk::Receiver*>> receivers;
};

State& S()
{
    static State s;
    return s;
}
} // namespace

JsonLinesQueue& AttributionSdk::queue()
{
    static JsonLinesQueue q(FILE_NAME, JsonLinesQueue::DEFAULT_CAPACITY, BATCH);
    return q;
}

void AttributionSdk::SetDeveloperKey(std::string_view key)
{
    S().developerKey = std::string(key);
}

void AttributionSdk::SetAppId(std::string_view appId)
{
    S().appId = std::string(appId);
}

std::string AttributionSdk::AppId()
{
    return S().appId;
}

void AttributionSdk::GetConversionData(std::string_view receiverName)
{
    S().receiverName = std::string(receiverName);
}

bool AttributionSdk::InitSdk(std::string_view developerKey)
{
    State& s = S();
    // A repeated start succeeds without looking at its key, and neither queues a second start
    // record nor calls the receiver again.
    if (s.started)
        return true;
    if (developerKey.empty() || developerKey != s.developerKey) {
        // Without its key the SDK never starts; what was queued is dropped.
        s.refused = true;
        queue().Clear();
        engine::Log::Info("attribution: no developer key; the attribution SDK stays off");
        return false;
    }
    s.started = true;
    s.refused = false;
    // The key itself is never written out.
    queue().Push({{"kind", "start"}, {"appId", s.appId}});
    // The receiver must be registered by now, as a later one gets no callback. The callback runs
    // inside the loop over receivers, so it must not register or unregister any.
    if (!s.receiverName.empty()) {
        // The desktop has no attribution server to ask.
        for (auto& [name, receiver] : s.receivers)
            if (name == s.receiverName && receiver)
                receiver->OnConversionDataFail("no attribution service on this platform");
    }
    return true;
}

bool AttributionSdk::IsStarted()
{
    return S().started;
}

void AttributionSdk::RegisterReceiver(std::string_view name, Receiver* receiver)
{
    // Removing the pointer first keeps it in the list once, so registering it under a new name
    // replaces the old one.
    UnregisterReceiver(receiver);
    S().receivers.emplace_back(std::string(name), receiver);
}

void AttributionSdk::UnregisterReceiver(Receiver* receiver)
{
    auto& r = S().receivers;
    r.erase(std::remove_if(r.begin(), r.end(), [receiver](const auto& e) { return e.second == receiver; }), r.end());
}

void AttributionSdk::TrackRichEvent(std::string_view name, const Map& values)
{
    if (S().refused)
        return;
    JsonLinesQueue::Record map = JsonLinesQueue::Record::object();
    for (const auto& [key, value] : values)
        map[key] = value;
    queue().Push({{"kind", "event"}, {"name", name}, {"values", std::move(map)}});
}

// True before the start means only that nothing failed; the events are still waiting.
bool AttributionSdk::Send()
{
    // Nothing leaves before the SDK has started.
    if (!S().started)
        return true;
    return queue().Send();
}

void AttributionSdk::Reset()
{
    // The receivers list is left alone, so registrations survive a reset.
    S().developerKey.clear();
    S().appId.clear();
    S().receiverName.clear();
    S().started = false;
    S().refused = false;
    queue().Clear();
}

} // namespace platform
