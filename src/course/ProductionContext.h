#pragma once

#include <cstdint>
#include <string>

#include "course/ProductionRule.h"

namespace engine {
class SeededRandom;
}

namespace korvan {

// The expansion's cursor over one chosen production. It hands the elements
// out in order, each repeated a count drawn when the element is first reached.
// It refers to a production of its grammar, which must outlive it.
class ProductionContext {
public:
    ProductionContext(const ProductionRule::Production& production, int32_t mode) noexcept
        : production(&production), mode(mode)
    {
    }

    // The next symbol to hand out, or null at the end of the production.
    // On an element's first visit one repeat count is drawn with
    // rng.Next(min, max + 1), also when min equals max or the count is 0.
    // isTail is set with the production's very last emission (the last repeat
    // of its last element) and with the null of a finished production.
    // The returned symbol lives in the grammar.
    const std::string* GetNextSymbol(engine::SeededRandom& rng, bool& isTail);

    const ProductionRule::Production* production;
    // Index of the element being handed out.
    int32_t current = 0;
    // Repetitions drawn for the current element.
    int32_t toProduce = 0;
    // Repetitions of the current element handed out (0: not drawn yet).
    int32_t produced = 0;
    // Mode bits of this expansion path.
    int32_t mode;
};

} // namespace korvan
