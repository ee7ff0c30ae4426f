/*
 * Picks the goal in force for a condition and writes the condition out as JSON.
 */
#include "missions/MissionsCondition.h"

#include <algorithm>

#include "missions/MissionsAchievement.h"

namespace korvan {

int64_t MissionsCondition::value_() const
{
    if (value__.empty())
        return 0;
    const int32_t tier = parent ? parent->tier_ : 0;
    // With three goals, tier 5 uses index 2 and a negative tier index 0.
    const size_t index = std::min(static_cast<size_t>(std::max(tier, 0)), value__.size() - 1);
    return value__[index];
}

nlohmann::json MissionsCondition::ToDictionary() const
{
    return nlohmann::json{{"stat", stat_}, {"comparison", MissionsComparisonName(comparison_)}, {"value", value_()}};
}

} // namespace korvan
