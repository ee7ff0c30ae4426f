#pragma once

#include <cstdint>

#include "engine/base/Clock.h"

namespace korvan {

// The calendar numbers that mission recurrence and the day statistics use,
// all from the UTC date.
//
// - day: year × 365 + day of the year (1 to 366). The multiplier is 365
//   whatever the length of the year, so 31 December of a leap year (day 366)
//   and 1 January of the next year get the same number: stored progress
//   holds day numbers made this way, so the rule is kept as it is, and a
//   daily set or a "_days" statistic does not see a new day on that one
//   New Year's morning after a leap year.
// - week: the week of the year with weeks starting on Sunday; the week that
//   holds 1 January is week 1 and every Sunday begins a new week (1 to 54).
//   It carries no year.
// - month: year × 12 + month (1 to 12).
struct MissionsCalendar {
    engine::UtcDateTime utcNow{};
    int32_t year = 0;
    int64_t day = 0;
    int64_t week = 0;
    int64_t month = 0;

    static MissionsCalendar At(engine::UtcDateTime utc);
};

} // namespace korvan
