#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/Clock.h"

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
};

} // namespace korvan
