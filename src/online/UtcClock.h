#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace korvan {

// A UTC date and time with microsecond steps; wide enough for the minimum
// date (0001-01-01), which stands for "none" in cache records.
using UtcTime = std::chrono::sys_time<std::chrono::microseconds>;

// The dates the online services read (cache freshness, expiry of the
// remote configuration and settings, the clock offset), in microsecond
// steps. It is the game's calendar clock (engine::Clock): pinning either
// pins both.
class UtcClock {
public:
    static UtcTime Now();
    // Pins the game's clock to the given instant; nullopt returns to the system clock.
    static void SetFixedNow(std::optional<UtcTime> now);
    // Moves a pinned clock forward (no effect on the system clock).
    static void Advance(std::chrono::microseconds by);

    // 0001-01-01 00:00:00 UTC.
    static UtcTime MinValue();

    // Windows file times: 100-nanosecond intervals since 1601-01-01 UTC.
    static int64_t ToFileTime(UtcTime time);
    static UtcTime FromFileTime(int64_t fileTime);
};

} // namespace korvan
