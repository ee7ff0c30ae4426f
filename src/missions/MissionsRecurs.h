#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "missions/MissionsEnumText.h"

namespace korvan {

// When the player's record of a mission set is dropped so that the set
// starts over (MissionsSystem::Recurs).
enum class MissionsRecurs : int32_t {
    Never = 0,        // kept until the set's end
    OnCompletion = 1, // dropped once every mission of the set is completed
    Once = 2,         // kept until the set's end
    Daily = 3,        // dropped when the day number changes
    Weekly = 4,       // dropped when the week number changes
    Monthly = 5,      // dropped when the month number changes
    Manually = 6,     // kept until the set's end
};

inline constexpr std::string_view MISSIONS_RECURS_NAMES[] = {"Never",  "OnCompletion", "Once",    "Daily",
                                                             "Weekly", "Monthly",      "Manually"};

// A member name (exact case) or a decimal number; nullopt for anything else.
inline std::optional<MissionsRecurs> ParseMissionsRecurs(std::string_view text)
{
    if (auto v = MissionsEnumText::Parse(text, MISSIONS_RECURS_NAMES))
        return static_cast<MissionsRecurs>(*v);
    return std::nullopt;
}

} // namespace korvan
