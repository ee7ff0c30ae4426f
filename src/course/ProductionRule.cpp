/*
 * Picks one production of a rule without drawing or changing anything, so equal value and state
 * give the same production.
 */
#include "course/ProductionRule.h"

namespace korvan {

const ProductionRule::Production ProductionRule::emptyProduction{};

const ProductionRule::Production& ProductionRule::GetProduction(float value, int32_t state) const noexcept
{
    if (conditions) {
        const auto& conds = *conditions;
        size_t i = 0;
        while (i < conds.size() && !conds[i].SatisfiedBy(state))
            ++i;
        return i < productions.size() ? productions[i] : emptyProduction;
    }
    if (productions.empty() || !probabilities || probabilities->empty())
        return emptyProduction;
    const auto& weights = *probabilities;
    // With weights 1 and 3 and value 0.5, a starts at 2, passes the first weight, drops to 1 and
    // stops at index 1.
    float a = probabilityTotal * value;
    size_t i = 0;
    while (i + 1 < weights.size() && a > weights[i]) {
        a -= weights[i];
        ++i;
    }
    return i < productions.size() ? productions[i] : emptyProduction;
}

} // namespace korvan
