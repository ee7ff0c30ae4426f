#include "online/UtcClock.h"

#include <mutex>

namespace korvan {

namespace {
std::mutex clockMutex;
std::optional<UtcTime> fixedNow;

UtcTime FileTimeEpoch()
{
    using namespace std::chrono;
    return UtcTime(sys_days(year(1601) / January / 1));
}
} // namespace

UtcTime UtcClock::Now()
{
    {
        std::lock_guard lock(clockMutex);
        if (fixedNow)
            return *fixedNow;
    }
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

void UtcClock::SetFixedNow(std::optional<UtcTime> now)
{
    std::lock_guard lock(clockMutex);
    fixedNow = now;
}

void UtcClock::Advance(std::chrono::microseconds by)
{
    std::lock_guard lock(clockMutex);
    if (fixedNow)
        *fixedNow += by;
}

UtcTime UtcClock::MinValue()
{
    using namespace std::chrono;
    return UtcTime(sys_days(year(1) / January / 1));
}

int64_t UtcClock::ToFileTime(UtcTime time)
{
    return (time - FileTimeEpoch()).count() * 10;
}

UtcTime UtcClock::FromFileTime(int64_t fileTime)
{
    return FileTimeEpoch() + std::chrono::microseconds(fileTime / 10);
}

} // namespace korvan
