#pragma once

#include <functional>
#include <string>

namespace platform {

// The device's identifiers. Desktop stand-in: a unique identifier and an
// advertising id made at random once and kept in the app's data folder
// ("device-id", "advertising-id"), so they stay the same across runs.
class DeviceIds {
public:
    // 32 lower-case hexadecimal digits. Any thread.
    static std::string DeviceUniqueIdentifier();

    // (advertising id, tracking enabled, error text): the answer comes on
    // the main thread on a later frame (at once when the engine is not
    // running). The id is in the usual 8-4-4-4-12 form.
    using AdvertisingIdCallback = std::function<void(const std::string&, bool, const std::string&)>;
    static void RequestAdvertisingIdentifier(AdvertisingIdCallback callback);

    // Whether the user lets ads be personalised (true by default).
    static void SetAdvertisingTrackingEnabled(bool enabled);
    // Forgets the ids read (tests); the files stay.
    static void ResetCache();
};

} // namespace platform
