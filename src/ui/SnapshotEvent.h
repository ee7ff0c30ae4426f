#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/base/Event.h"

namespace korvan {

// A multicast event of the UI framework. Each dispatch calls exactly the
// listeners subscribed when it began: a listener that subscribes or
// unsubscribes others (or itself) while the event is raised changes nothing
// in that dispatch, only in the next one. Main thread only.
template <class... Args>
class SnapshotEvent {
public:
    using Listener = std::function<void(Args...)>;

    SnapshotEvent() = default;
    SnapshotEvent(const SnapshotEvent&) = delete;
    SnapshotEvent& operator=(const SnapshotEvent&) = delete;

    engine::EventToken Subscribe(Listener listener)
    {
        if (!listener)
            return 0;
        engine::EventToken token = ++lastToken_;
        entries_.push_back(Entry{token, std::move(listener)});
        return token;
    }

    // Unknown and zero tokens are ignored.
    void Unsubscribe(engine::EventToken token)
    {
        std::erase_if(entries_, [token](const Entry& e) { return e.token == token; });
    }

    void Clear() { entries_.clear(); }

    void Invoke(Args... args)
    {
        if (entries_.empty())
            return;
        // The listeners of this dispatch, fixed before the first one runs.
        std::vector<Entry> snapshot = entries_;
        for (auto& entry : snapshot)
            entry.listener(args...);
    }

    void operator()(Args... args) { Invoke(std::forward<Args>(args)...); }

    size_t ListenerCount() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }

private:
    struct Entry {
        engine::EventToken token;
        Listener listener;
    };

    std::vector<Entry> entries_;
    engine::EventToken lastToken_ = 0;
};

} // namespace korvan
