/*
 * Supplies the current time from a pinned value or the system clock, and converts between UTC,
 * local wall-clock time and stored tick counts. UtcNow and LocalOffset are where the pins are
 * read; the other local-time methods build on them, so a pin carries through to LocalNow and
 * LocalToday. One mutex guards both pins, and it is released before the system is asked.
 */
#include "engine/base/Clock.h"

#include <ctime>
#include <mutex>

namespace engine {
namespace {
using namespace std::chrono;

std::mutex clockMutex;
std::optional<UtcDateTime> fixedNow;
std::optional<seconds> fixedOffset;

// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr int64_t EPOCH_TICKS = 621'355'968'000'000'000;
} // namespace

UtcDateTime Clock::UtcNow()
{
    {
        std::lock_guard lock(clockMutex);
        if (fixedNow)
            return *fixedNow;
    }
    return time_point_cast<Ticks>(system_clock::now());
}

seconds Clock::LocalOffset(UtcDateTime at)
{
    {
        std::lock_guard lock(clockMutex);
        if (fixedOffset)
            return *fixedOffset;
    }
    std::time_t t = system_clock::to_time_t(time_point_cast<system_clock::duration>(at));
    std::tm local{};
    if (!localtime_r(&t, &local))
        return seconds(0);
    // Seconds east of UTC, including any daylight saving in force at that instant.
    return seconds(local.tm_gmtoff);
}

LocalDateTime Clock::ToLocal(UtcDateTime utc)
{
    return LocalDateTime(utc.time_since_epoch() + duration_cast<Ticks>(LocalOffset(utc)));
}

UtcDateTime Clock::ToUtc(LocalDateTime local)
{
    // The offset is taken at the instant the local time would have with the
    // offset of that same instant; good enough away from a zone change.
    UtcDateTime guess(local.time_since_epoch());
    seconds offset = LocalOffset(guess);
    // With a steady offset of +2 h, local 10:00 is first looked up as 10:00 UTC, giving 08:00 UTC;
    // the offset found at 08:00 UTC is the one finally subtracted.
    UtcDateTime utc(local.time_since_epoch() - duration_cast<Ticks>(offset));
    return UtcDateTime(local.time_since_epoch() - duration_cast<Ticks>(LocalOffset(utc)));
}

LocalDateTime Clock::LocalNow()
{
    return ToLocal(UtcNow());
}

LocalDateTime Clock::LocalToday()
{
    // Rounds towards the past, so times before 1970 also land on the midnight that began their
    // day.
    return floor<days>(LocalNow());
}

void Clock::SetFixedUtcNow(std::optional<UtcDateTime> now)
{
    std::lock_guard lock(clockMutex);
    fixedNow = now;
}

// Does nothing while the clock is not pinned.
void Clock::Advance(Ticks by)
{
    std::lock_guard lock(clockMutex);
    if (fixedNow)
        *fixedNow += by;
}

void Clock::SetFixedLocalOffset(std::optional<seconds> offset)
{
    std::lock_guard lock(clockMutex);
    fixedOffset = offset;
}

int64_t Clock::ToFileTicks(UtcDateTime utc)
{
    return utc.time_since_epoch().count() + EPOCH_TICKS;
}

std::optional<UtcDateTime> Clock::FromFileTicks(int64_t ticks)
{
    if (ticks < 0 || ticks > MAX_TICKS)
        return std::nullopt;
    return UtcDateTime(Ticks(ticks - EPOCH_TICKS));
}

UtcDateTime Clock::MinValue()
{
    return UtcDateTime(Ticks(-EPOCH_TICKS));
}

} // namespace engine
