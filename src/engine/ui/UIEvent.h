#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

// The listeners of a UI control's event (a button's click, a slider's new
// value). Invoke calls the listeners registered when it starts: listeners
// added or removed while it runs change nothing in that call. Main thread only.
template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;
    using Token = uint64_t;

    Token AddListener(Listener listener)
    {
        if (!listener)
            return 0;
        const Token token = ++lastToken_;
        entries_.push_back({token, std::make_shared<Listener>(std::move(listener))});
        return token;
    }
    void RemoveListener(Token token) { std::erase_if(entries_, [&](const Entry& e) { return e.token == token; }); }
    void RemoveAllListeners() { entries_.clear(); }
    size_t listenerCount() const { return entries_.size(); }

    void Invoke(Args... args)
    {
        const std::vector<Entry> snapshot = entries_;
        for (const Entry& e : snapshot)
            (*e.listener)(args...);
    }

private:
    struct Entry {
        Token token;
        std::shared_ptr<Listener> listener;
    };
    std::vector<Entry> entries_;
    Token lastToken_ = 0;
};

} // namespace engine
