/*
 * Derives the day, week and month numbers for missions from a single UTC time.
 */
#include "missions/MissionsCalendar.h"

#include <chrono>

namespace korvan {

MissionsCalendar MissionsCalendar::At(engine::UtcDateTime utc)
{
    using namespace std::chrono;
    const sys_days today = floor<days>(utc);
    const year_month_day ymd{today};
    const sys_days firstOfYear = sys_days(ymd.year() / January / 1);
    const int64_t dayOfYear = (today - firstOfYear).count() + 1;
    // 0 = Sunday.
    const int64_t firstWeekday = weekday(firstOfYear).c_encoding();

    MissionsCalendar c;
    c.utcNow = utc;
    c.year = static_cast<int>(ymd.year());
    c.day = static_cast<int64_t>(c.year) * 365 + dayOfYear;
    // Shifting by the first weekday makes Sundays start weeks: if 1 January is a Wednesday (3),
    // day 4 gives 6 / 7 + 1 = 1 and Sunday, day 5, gives 2.
    c.week = (dayOfYear - 1 + firstWeekday) / 7 + 1;
    c.month = static_cast<int64_t>(c.year) * 12 + static_cast<unsigned>(ymd.month());
    return c;
}

} // namespace korvan
