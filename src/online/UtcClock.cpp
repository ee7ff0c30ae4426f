/*
 * Adapts the engine's clock to microsecond dates and converts them to and from file times. It
 * holds no time of its own.
 */
#include "online/UtcClock.h"

#include "engine/base/Clock.h"

namespace korvan {

namespace {
UtcTime FileTimeEpoch()
{
    using namespace std::chrono;
    return UtcTime(sys_days(year(1601) / January / 1));
}
} // namespace

UtcTime UtcClock::Now()
{
    // Rounds down, so the result is never later than the engine's time.
    return std::chrono::floor<std::chrono::microseconds>(engine::Clock::UtcNow());
}

void UtcClock::SetFixedNow(std::optional<UtcTime> now)
{
    if (now)
        engine::Clock::SetFixedUtcNow(std::chrono::time_point_cast<engine::Ticks>(*now));
    else
        engine::Clock::SetFixedUtcNow(std::nullopt);
}

void UtcClock::Advance(std::chrono::microseconds by)
{
    engine::Clock::Advance(std::chrono::duration_cast<engine::Ticks>(by));
}

UtcTime UtcClock::MinValue()
{
    using namespace std::chrono;
    return UtcTime(sys_days(year(1) / January / 1));
}

int64_t UtcClock::ToFileTime(UtcTime time)
{
    // Ten intervals make a microsecond: 1970-01-01 gives 116444736000000000.
    return (time - FileTimeEpoch()).count() * 10;
}

UtcTime UtcClock::FromFileTime(int64_t fileTime)
{
    // The last decimal digit is lost: 19 intervals become 1 microsecond.
    return FileTimeEpoch() + std::chrono::microseconds(fileTime / 10);
}

} // namespace korvan
