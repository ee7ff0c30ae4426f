#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Clock.h"

namespace korvan {

// Dates of the mission configuration and progress: UTC instants with
// 100-nanosecond steps between 0001-01-01 and 9999-12-31.
class MissionsDate {
public:
    // 0001-01-01 00:00:00 UTC, which also stands for "never" and "not set".
    static engine::UtcDateTime Earliest();
    // 9999-12-31 23:59:59.9999999 UTC.
    static engine::UtcDateTime Latest();

    // An ISO 8601 date as round-trip texts give it: "2024-03-01",
    // "2024-03-01T12:30", "2024-03-01T12:30:15.1234567", with "T" or a space
    // before the time, and "Z" (UTC) or an offset ("+02:00", "-0530", "+02")
    // after it, which is converted to UTC. A text without a zone is taken as
    // it stands (as UTC). nullopt for anything else, an impossible date or
    // an instant outside the representable range.
    static std::optional<engine::UtcDateTime> Parse(std::string_view text);
    // The instant as "yyyy-MM-ddTHH:mm:ss.fffffffZ".
    static std::string ToIsoString(engine::UtcDateTime utc);
};

} // namespace korvan
