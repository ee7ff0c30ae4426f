#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "missions/MissionsEnumText.h"

namespace korvan {

// How a condition compares a mission's progress with its goal
// (MissionsSystem::Comparison). A value outside the six named ones, which a
// document may give as a number, counts as holding.
enum class MissionsComparison : int32_t {
    Equal = 0,
    NotEqual = 1,
    Greater = 2,
    GreaterEqual = 3,
    Less = 4,
    LessEqual = 5,
};

inline constexpr std::string_view MISSIONS_COMPARISON_NAMES[] = {"Equal", "NotEqual", "Greater",
                                                                 "GreaterEqual", "Less", "LessEqual"};

inline std::optional<MissionsComparison> ParseMissionsComparison(std::string_view text)
{
    if (auto v = MissionsEnumText::Parse(text, MISSIONS_COMPARISON_NAMES))
        return static_cast<MissionsComparison>(*v);
    return std::nullopt;
}

// The member name, or the decimal number of an unnamed value.
inline std::string MissionsComparisonName(MissionsComparison c)
{
    return MissionsEnumText::Name(static_cast<int32_t>(c), MISSIONS_COMPARISON_NAMES);
}

// progress compared with value.
inline bool MissionsCompare(MissionsComparison c, int64_t progress, int64_t value)
{
    switch (c) {
    case MissionsComparison::Equal: return progress == value;
    case MissionsComparison::NotEqual: return progress != value;
    case MissionsComparison::Greater: return progress > value;
    case MissionsComparison::GreaterEqual: return progress >= value;
    case MissionsComparison::Less: return progress < value;
    case MissionsComparison::LessEqual: return progress <= value;
    }
    return true;
}

} // namespace korvan
