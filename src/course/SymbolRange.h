#pragma once

#include <cstdint>
#include <string>

namespace korvan {

// One element of a production: a symbol and how many times it is repeated,
// drawn uniformly from min..max inclusive when the element is reached.
struct SymbolRange {
    int32_t min = 1;
    int32_t max = 1;
    // As written in the grammar: a terminal (placement prefixes included) or
    // the name of another rule.
    std::string symbol;

    bool operator==(const SymbolRange&) const = default;
};

} // namespace korvan
