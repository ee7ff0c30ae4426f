/*
 * Chains two asynchronous requests, address then text, and works out when the result is due again.
 * Both replies pass the same generation check before anything else is done with them.
 */
#include "ui/RemoteTextSource.h"

#include <memory>

namespace korvan {

void RemoteTextSource::Fetch(const uint64_t& generation,
                             std::function<void(const std::string& address, std::string text)> onText,
                             std::function<void()> onFailure) const
{
    if (!requestAddress) {
        onFailure();
        return;
    }
    // The value is copied while the lambdas keep a reference to the original, so a later change
    // shows as a difference. A dropped answer calls neither onText nor onFailure.
    const uint64_t expected = generation;
    // Copied into the lambda so that the reply does not depend on this object still existing.
    auto fetch = fetchText;
    requestAddress([&generation, expected, fetch, onText = std::move(onText),
                    onFailure = std::move(onFailure)](std::optional<std::string> address) {
        if (generation != expected)
            return;
        if (!address || address->empty() || !fetch) {
            onFailure();
            return;
        }
        const std::string uri = *address;
        fetch(uri, [&generation, expected, uri, onText, onFailure](std::optional<std::string> text) {
            if (generation != expected)
                return;
            if (!text || text->empty()) {
                onFailure();
                return;
            }
            onText(uri, std::move(*text));
        });
    });
}

engine::UtcDateTime RemoteTextSource::ExpiryOf(const std::string& address) const
{
    const engine::UtcDateTime earliest = engine::Clock::UtcNow() + MINIMUM_LIFETIME;
    std::optional<engine::UtcDateTime> recorded = cachedExpiry ? cachedExpiry(address) : std::nullopt;
    // The later of the two times wins: a recorded expiry 2 minutes away becomes 5 minutes, one an
    // hour away is kept.
    return recorded && *recorded > earliest ? *recorded : earliest;
}

} // namespace korvan
