/*
 * Converts between ISO 8601 texts and UTC instants counted in 100-nanosecond ticks. Parse moves
 * one position through date, optional time and optional zone, and gives a result only if the whole
 * text was used up. ToIsoString writes a fixed-width form that Parse reads back to the same
 * instant.
 */
#include "missions/MissionsDate.h"

#include <chrono>
#include <cstdio>

namespace korvan {

namespace {

// Reads exactly `count` ASCII digits and checks the length itself, so callers may pass a position
// past the end. `out` is written only on success.
bool Digits(std::string_view s, size_t pos, size_t count, int& out)
{
    if (pos + count > s.size())
        return false;
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

engine::UtcDateTime MissionsDate::Earliest()
{
    return engine::Clock::MinValue();
}

engine::UtcDateTime MissionsDate::Latest()
{
    return *engine::Clock::FromFileTicks(engine::Clock::MAX_TICKS);
}

std::optional<engine::UtcDateTime> MissionsDate::Parse(std::string_view s)
{
    using namespace std::chrono;
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);

    int y = 0, mo = 0, d = 0;
    // The order matters: the length test has to stand before s[4] and s[7] are read.
    if (!Digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, mo) || s[7] != '-' ||
        !Digits(s, 8, 2, d))
        return std::nullopt;
    // ok() rejects days such as 2023-02-29, but it accepts year 0, hence the separate test of y.
    const year_month_day ymd{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    if (y < 1 || !ymd.ok())
        return std::nullopt;

    size_t pos = 10;
    int64_t timeTicks = 0;
    if (pos < s.size() && (s[pos] == 'T' || s[pos] == ' ')) {
        int hh = 0, mm = 0, ss = 0;
        if (!Digits(s, pos + 1, 2, hh) || pos + 3 >= s.size() || s[pos + 3] != ':' || !Digits(s, pos + 4, 2, mm))
            return std::nullopt;
        pos += 6;
        if (pos < s.size() && s[pos] == ':') {
            if (!Digits(s, pos + 1, 2, ss))
                return std::nullopt;
            pos += 3;
            if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
                ++pos;
                int64_t fraction = 0;
                int used = 0;
                const size_t start = pos;
                while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
                    // Only seven digits fit the tick size; further ones are skipped without
                    // rounding. "5" is padded to 5000000 ticks, half a second, and "12345678"
                    // counts as 1234567.
                    if (used < 7) {
                        fraction = fraction * 10 + (s[pos] - '0');
                        ++used;
                    }
                    ++pos;
                }
                if (pos == start)
                    return std::nullopt;
                for (; used < 7; ++used)
                    fraction *= 10;
                timeTicks += fraction;
            }
        }
        if (hh > 23 || mm > 59 || ss > 59)
            return std::nullopt;
        // 12:30:15 is 45015 seconds, or 450150000000 ticks.
        timeTicks += ((static_cast<int64_t>(hh) * 60 + mm) * 60 + ss) * 10'000'000LL;
    }

    int64_t offsetTicks = 0;
    if (pos < s.size()) {
        if (s[pos] == 'Z' || s[pos] == 'z') {
            ++pos;
        } else if (s[pos] == '+' || s[pos] == '-') {
            const int sign = s[pos] == '-' ? -1 : 1;
            int oh = 0, om = 0;
            if (!Digits(s, pos + 1, 2, oh))
                return std::nullopt;
            pos += 3;
            if (pos < s.size() && s[pos] == ':') {
                if (!Digits(s, pos + 1, 2, om))
                    return std::nullopt;
                pos += 3;
            } else if (pos < s.size()) {
                if (!Digits(s, pos, 2, om))
                    return std::nullopt;
                pos += 2;
            }
            // The hour and minute limits are separate, so +14:59 still passes.
            if (oh > 14 || om > 59)
                return std::nullopt;
            // "-0530" gives minus 330 minutes. Subtracting it below moves the time forward, so
            // 12:00-0530 becomes 17:30 UTC.
            offsetTicks = sign * (static_cast<int64_t>(oh) * 60 + om) * 60 * 10'000'000LL;
        }
    }
    if (pos != s.size())
        return std::nullopt;

    const engine::UtcDateTime midnight = time_point_cast<engine::Ticks>(sys_days(ymd));
    const engine::UtcDateTime utc = midnight + engine::Ticks(timeTicks) - engine::Ticks(offsetTicks);
    // The offset can push a valid local date out of range: 0001-01-01T00:00+02:00 falls before the
    // earliest instant.
    if (utc < Earliest() || utc > Latest())
        return std::nullopt;
    return utc;
}

std::string MissionsDate::ToIsoString(engine::UtcDateTime utc)
{
    using namespace std::chrono;
    // floor rounds down before 1970 as well, so inDay is never negative. Truncation toward zero
    // would put 1969-12-31T23:00 on the next day with minus one hour.
    const auto dayPoint = floor<days>(utc);
    const year_month_day ymd{dayPoint};
    const int64_t inDay = (utc - dayPoint).count();
    const int64_t seconds = inDay / 10'000'000LL;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%07lldZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60), static_cast<long long>(inDay % 10'000'000LL));
    return buf;
}

} // namespace korvan
