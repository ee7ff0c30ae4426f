#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

// The remote-config service: key-value settings published by the game's
// operators as one JSON object, fetched, then activated. Desktop stand-in:
// the document is read from an address (a setting; empty keeps the service
// offline) through a transport the online layer installs, so this layer
// needs no HTTP client. Main thread.
class RemoteConfigService {
public:
    enum class ValueSource { Static = 0, Default = 1, Remote = 2 };

    // A value and where it came from; the conversions are the service's.
    struct ConfigValue {
        std::optional<nlohmann::json> value;
        ValueSource source = ValueSource::Static;

        // Numbers (truncated), numeric texts and booleans (1/0); 0 otherwise.
        int64_t LongValue() const;
        double DoubleValue() const;
        // Texts as they are, other values as JSON; empty for none.
        std::string StringValue() const;
        // Booleans; the texts "1", "true", "t", "yes", "y", "on" (any case)
        // and non-zero numbers are true; everything else is false.
        bool BooleanValue() const;
    };

    // Fetches the text at an address and calls back on the main thread with
    // it, or with none on failure.
    using Transport = std::function<void(const std::string& uri, std::function<void(std::optional<std::string>)> done)>;

    static void SetAddress(std::string uri);
    static std::string Address();
    static void SetTransport(Transport transport);
    static bool HasTransport();
    // The clock for the age of fetched values (seconds); the steady clock by default.
    static void SetClock(std::function<double()> clock);

    // Starts a fetch unless values fetched less than minimumAgeSeconds ago
    // are at hand or one is running; returns at once.
    static void FetchAsync(double minimumAgeSeconds);
    static bool IsFetchPending();
    // The fetched values become the active ones.
    static void ActivateFetched();
    // The active value of a key as published, or a Static one.
    static ConfigValue GetValue(std::string_view key);

    struct TokenRequest {
        bool finished = false;
        bool failed = false;
        bool cancelled = false;
        std::string result;
    };
    // The instance-id token: random, made once and kept in the app's data
    // folder ("remote-config-instance-id"). Finished at once on the desktop.
    static std::shared_ptr<TokenRequest> RequestInstanceIdToken();

    // Fetches asked so far (tests).
    static int FetchCount();
    // Back to the start state: no values, no address, no transport.
    static void Reset();
};

} // namespace platform
