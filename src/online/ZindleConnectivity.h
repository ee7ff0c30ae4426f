#pragma once

#include <functional>
#include <optional>
#include <string>

namespace korvan {

// Whether the device is on a network, and whether the game's own servers
// answer: the connectivity test document on the configuration storage must
// read exactly "47".
class ZindleConnectivity {
public:
    // The platform's reachability values.
    static constexpr int NotReachable = 0;
    static constexpr int ReachableViaCarrierDataNetwork = 1;
    static constexpr int ReachableViaLocalAreaNetwork = 2;

    static int Reachability();
    static bool Reachable() { return Reachability() != NotReachable; }
    // The desktop answers "local network" unless told otherwise.
    static void SetReachability(std::optional<int> value);

    // The test document's address (a setting); by default the storage's
    // PING_DOCUMENT, empty while offline.
    static std::string PingUri();
    static void SetPingUri(std::optional<std::string> uri);

    // Fetches the test document (no cache) and reports, on a later frame,
    // whether the exchange had no error and its text is exactly "47".
    static void PingTest(std::function<void(bool)> callback);
};

} // namespace korvan
