#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

// Semantic version texts ("1.4.2", "2.0-beta", "1.2.x") for restricting
// server content to app versions: comparison, ranges and condition texts
// such as ">=1.4" or "1.2.x" or "1.0.0 - 1.5.0".
//
// Every operation parses its texts afresh. A text that is not a version
// (a piece that is not an integer, or no second piece) throws
// std::invalid_argument.
class ZindleVersion {
public:
    enum class SemverCommand : int32_t {
        EQUALS = 0,
        NOTEQUALS = 1,
        GREATER = 2,
        GREATEROREQUAL = 3,
        LESS = 4,
        LESSOREQUAL = 5,
        RANGE = 6,
    };

    struct SemVer {
        int32_t major = -1;
        int32_t minor = -1;
        int32_t patch = -1;
        // Empty when none; otherwise it starts with its "-".
        std::string label;

        SemVer() = default;
        explicit SemVer(std::string_view text);

        bool ValidSemver() const { return major != -1 && minor != -1 && patch != -1; }
    };

    // Major, minor and patch equal; labels are ignored.
    static bool Equals(std::string_view a, std::string_view b);
    static bool NotEqual(std::string_view a, std::string_view b);
    // Compared by major, then minor, then patch.
    static bool Greater(std::string_view a, std::string_view b);
    static bool GreaterOrEqual(std::string_view a, std::string_view b);
    static bool Less(std::string_view a, std::string_view b);
    static bool LessOrEqual(std::string_view a, std::string_view b);

    // False for an empty list; otherwise lowest <= v <= highest of the list.
    static bool InRange(std::string_view v, const std::vector<std::string>& list);

    // The parsed version written back: "major.minor.patch" and the label.
    static std::string ReadSemVer(std::string_view text);

    // Whether ourVersion meets the condition; the empty condition is met.
    static bool Satisfy(std::string_view ourVersion, std::string_view condition);
    static SemverCommand FindCommand(std::string_view condition);
    // The bounds of a range condition: pieces split at "-", wildcards
    // expanded to a lower and an upper bound.
    static std::vector<std::string> GetRangeFromString(std::string_view condition);
};

} // namespace korvan
