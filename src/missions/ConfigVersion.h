#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvan {

// A version of two to four dot-separated non-negative integers (major,
// minor, build, revision), as the mission configuration's version range and
// the app's version string give it. Components compare in order; an absent
// component (-1) ranks below 0, so 1.5 is below 1.5.0.
struct ConfigVersion {
    int32_t major = -1;
    int32_t minor = -1;
    int32_t build = -1;
    int32_t revision = -1;

    // nullopt for fewer than two or more than four components, an empty or
    // non-numeric component, or one beyond the 32-bit range.
    static std::optional<ConfigVersion> Parse(std::string_view text);
    std::string ToString() const;

    auto operator<=>(const ConfigVersion&) const = default;
};

} // namespace korvan
