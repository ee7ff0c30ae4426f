#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "engine/scene/Component.h"
#include "online/UtcClock.h"

namespace korvan {

// Measures, once an hour, the offset between the device clock and the date
// of a web server's reply, and keeps it in "time.dat" in the cache folder
// (8 bytes: a little-endian signed count of 100-nanosecond intervals).
// Offsets under two minutes count as zero. A component of the global
// object, added at start-up. When the device clock jumps (it moved against
// the steady clock by more than the threshold) the offset is no longer
// trusted and is measured again at once.
class TimeChecker : public engine::Component {
public:
    // 100-nanosecond ticks.
    using TimeSpan = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
    static constexpr int THRESHOLD_IN_SECONDS = 120;

    // Adds a checker to the global object; nullptr without one.
    static TimeChecker* Create();
    // The running checker's offset, or zero.
    static TimeSpan GetDifference();
    static TimeChecker* instance();
    // The offset was measured by a server reply since the device clock last
    // jumped (false without a running checker).
    static bool IsVerified();

    // The time server (a setting): any server whose replies carry a "date"
    // header; by default the configuration storage's ping document.
    static std::string TimeServerUri();
    static void SetTimeServerUri(std::optional<std::string> uri);
    // Where failures of the offset file go (the analytics layer installs
    // its exception log); the engine's log by default.
    static void SetExceptionLogger(std::function<void(const std::string&)> logger);

    static std::string filePath();
    bool LoadData();
    bool SaveData();
    // Delivers the server's date (UTC) on a reply with status 200 and a
    // date header in the exact RFC 1123 form; nothing otherwise.
    static void GetNistTime(std::function<void(UtcTime)> callback);

    TimeSpan cachedDifference{0};
    UtcTime expiry = UtcClock::MinValue();
    bool verified = false;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnServerTime(UtcTime serverTime);
    // The device clock and the steady clock at the last frame.
    std::optional<std::pair<UtcTime, std::chrono::steady_clock::time_point>> lastFrame_;
};

} // namespace korvan
