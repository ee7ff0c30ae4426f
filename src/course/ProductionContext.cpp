#include "course/ProductionContext.h"

#include <limits>

#include "engine/base/SeededRandom.h"

namespace korvan {

const std::string* ProductionContext::GetNextSymbol(engine::SeededRandom& rng, bool& isTail)
{
    const auto& elements = *production;
    const auto count = static_cast<int32_t>(elements.size());
    while (current < count) {
        const SymbolRange& element = elements[static_cast<size_t>(current)];
        if (produced == 0) {
            // The parser refuses a maximum this large; the guard only keeps the
            // bound from overflowing for a hand-built production.
            const int32_t upper =
                element.max < std::numeric_limits<int32_t>::max() ? element.max + 1 : element.max;
            toProduce = rng.Next(element.min, upper);
        }
        if (produced < toProduce) {
            ++produced;
            isTail = produced >= toProduce && current == count - 1;
            return &element.symbol;
        }
        produced = 0;
        ++current;
    }
    isTail = true;
    return nullptr;
}

} // namespace korvan
