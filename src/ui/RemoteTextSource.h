#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/base/Clock.h"

namespace korvan {

// How a service reaches a document that the servers publish: the online
// services' wiring fills it in (the master remote configuration names the
// address, a download cache fetches the text and knows its expiry). Every
// answer comes once, now or in a later frame, on the main thread. A service
// whose source is left empty behaves as if no remote configuration existed.
struct RemoteTextSource {
    using TextReply = std::function<void(std::optional<std::string>)>;

    // Answers with the document's address; nullopt or empty when there is no
    // remote configuration or it names no address.
    std::function<void(TextReply reply)> requestAddress;
    // Fetches the text at an address through the service's download cache;
    // nullopt when neither the server nor the cache could supply it.
    std::function<void(const std::string& address, TextReply reply)> fetchText;
    // The expiry the download cache recorded for an address; nullopt when it
    // keeps no record of it.
    std::function<std::optional<engine::UtcDateTime>(const std::string& address)> cachedExpiry;

    // A patched document is asked for again no sooner than this after it arrived...
    static constexpr std::chrono::minutes MINIMUM_LIFETIME{5};
    // ...and this long after a failed attempt.
    static constexpr std::chrono::minutes RETRY_AFTER_FAILURE{60};

    // Asks for the address, then for its text. `onText` gets the address and
    // a non-empty text; `onFailure` runs when either step gives nothing (or
    // the source is not filled in). Answers that arrive after `generation`
    // changed from its value at the call (the owner was reset meanwhile) are
    // dropped; `generation` must outlive the fetch (a static of the owner).
    void Fetch(const uint64_t& generation, std::function<void(const std::string& address, std::string text)> onText,
               std::function<void()> onFailure) const;
    // When a document fetched from `address` is next due: the expiry its
    // download cache recorded, but no sooner than MINIMUM_LIFETIME from now.
    engine::UtcDateTime ExpiryOf(const std::string& address) const;
};

} // namespace korvan
