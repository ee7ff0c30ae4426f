#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "course/ConditionFlags.h"
#include "course/SymbolRange.h"

namespace korvan {

// One rule of a grammar: its symbol and its productions, chosen either by
// weight (with a value drawn from the caller's generator) or by the first
// condition that a logic state satisfies.
class ProductionRule {
public:
    using Production = std::vector<SymbolRange>;

    // The rule's name (its left-hand side).
    std::string symbol;
    // Sum of the weights, added in text order in single precision; 0 for a
    // conditional rule.
    float probabilityTotal = 0.0f;
    // One weight per production in text order; absent for a conditional rule.
    std::optional<std::vector<float>> probabilities;
    // One condition per conditional production in text order; absent for a
    // weighted rule. A production after the conditional ones is the default.
    std::optional<std::vector<ConditionFlags>> conditions;
    // The productions in text order; a production may be empty.
    std::vector<Production> productions;
    // OR of the bits of the mode labels in the rule's header (0 for none).
    int32_t mode = 0;

    // The production a conditional rule gives for a state it has nothing for.
    static const Production emptyProduction;

    bool IsConditional() const noexcept { return conditions.has_value(); }

    // value in [0, 1] (single precision), state the logic-state bits.
    // Conditional: the first production whose condition the state satisfies,
    // else the default production when there is one, else emptyProduction;
    // value is ignored. Weighted: a = probabilityTotal * value, then walk the
    // weights while a is strictly greater than the current one, subtracting
    // it; the last production takes every remainder. A weighted rule without
    // productions gives emptyProduction. Never fails.
    const Production& GetProduction(float value, int32_t state) const noexcept;
};

} // namespace korvan
