#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace engine {

// 100-nanosecond steps, the resolution of the dates the game stores.
using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
// A date and time in UTC.
using UtcDateTime = std::chrono::sys_time<Ticks>;
// A date and time on the device's local wall clock.
using LocalDateTime = std::chrono::local_time<Ticks>;

// The calendar clock every date of the game comes from (saves, presents,
// seasons, missions, caches). Tests pin it to any instant and any local
// time-zone offset; otherwise it follows the system clock and time zone.
// The pins are process-wide; set them from the main thread.
class Clock {
public:
    static UtcDateTime UtcNow();
    static LocalDateTime LocalNow();
    // The local wall-clock date of a UTC instant.
    static LocalDateTime ToLocal(UtcDateTime utc);
    static UtcDateTime ToUtc(LocalDateTime local);
    // Midnight at the start of the local day of now.
    static LocalDateTime LocalToday();
    // The offset of local time from UTC at the given instant.
    static std::chrono::seconds LocalOffset(UtcDateTime at);

    // Pins UtcNow (nullopt: back to the system clock).
    static void SetFixedUtcNow(std::optional<UtcDateTime> now);
    // Moves a pinned clock forward.
    static void Advance(Ticks by);
    // Pins the local offset from UTC (nullopt: the system time zone).
    static void SetFixedLocalOffset(std::optional<std::chrono::seconds> offset);

    // Dates as stored in files: 100-ns ticks since 0001-01-01 00:00:00.
    static constexpr int64_t MAX_TICKS = 3'155'378'975'999'999'999; // 9999-12-31 23:59:59.9999999
    static int64_t ToFileTicks(UtcDateTime utc);
    // nullopt for a tick count outside 0 .. MAX_TICKS.
    static std::optional<UtcDateTime> FromFileTicks(int64_t ticks);
    // 0001-01-01 00:00:00 UTC.
    static UtcDateTime MinValue();
};

} // namespace engine
