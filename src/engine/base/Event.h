#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

// A token naming one subscription of an Event; 0 is "no subscription".
using EventToken = uint64_t;

// A multicast event with any number of listeners, called in subscription
// order. Subscribing returns a token for Unsubscribe. Listeners may subscribe
// or unsubscribe (themselves or others) while the event is being raised:
// a removed listener is not called again, one added during a dispatch is
// first called by the next dispatch. Main thread only.
template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    EventToken Subscribe(Listener listener)
    {
        if (!listener)
            return 0;
        EventToken token = ++lastToken_;
        entries_.push_back(Entry{token, std::move(listener)});
        return token;
    }

    // Removes a subscription; unknown and zero tokens are ignored.
    void Unsubscribe(EventToken token)
    {
        if (token == 0)
            return;
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].token != token)
                continue;
            if (dispatchDepth_ > 0) {
                entries_[i].token = 0;
                needsCompact_ = true;
            } else {
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return;
        }
    }

    void Clear()
    {
        if (dispatchDepth_ > 0) {
            for (auto& e : entries_)
                e.token = 0;
            needsCompact_ = true;
        } else {
            entries_.clear();
        }
    }

    // Raises the event. A listener that throws is not caught here.
    void Invoke(Args... args)
    {
        ++dispatchDepth_;
        struct Guard {
            Event* self;
            ~Guard() { self->EndDispatch(); }
        } guard{this};
        const size_t count = entries_.size();
        for (size_t i = 0; i < count; ++i) {
            if (entries_[i].token == 0)
                continue;
            // Copy: the listener may unsubscribe itself, or add listeners
            // and so grow the vector, while it runs.
            Listener call = entries_[i].listener;
            call(args...);
        }
    }

    void operator()(Args... args) { Invoke(std::forward<Args>(args)...); }

    size_t ListenerCount() const
    {
        size_t n = 0;
        for (const auto& e : entries_)
            n += e.token != 0 ? 1 : 0;
        return n;
    }

    bool Empty() const { return ListenerCount() == 0; }

private:
    struct Entry {
        EventToken token;
        Listener listener;
    };

    void EndDispatch()
    {
        if (--dispatchDepth_ == 0 && needsCompact_) {
            std::erase_if(entries_, [](const Entry& e) { return e.token == 0; });
            needsCompact_ = false;
        }
    }

    std::vector<Entry> entries_;
    EventToken lastToken_ = 0;
    int dispatchDepth_ = 0;
    bool needsCompact_ = false;
};

} // namespace engine
