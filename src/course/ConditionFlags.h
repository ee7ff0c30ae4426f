#pragma once

#include <cstdint>

namespace korvan {

// Two bit sets over a grammar's logic states or mode flags: the condition of a
// conditional production, or the mode requirement of a section mode prop.
struct ConditionFlags {
    // Bits that must all be set in a state.
    int32_t requirements = 0;
    // Bits of which none may be set in a state.
    int32_t exclusions = 0;

    // True when every requirement bit is in state and no exclusion bit is.
    constexpr bool SatisfiedBy(int32_t state) const noexcept
    {
        return (requirements & ~state) == 0 && (state & exclusions) == 0;
    }

    // (state OR requirements) AND NOT exclusions.
    constexpr int32_t Apply(int32_t state) const noexcept { return (state | requirements) & ~exclusions; }

    constexpr bool operator==(const ConditionFlags&) const = default;
};

} // namespace korvan
