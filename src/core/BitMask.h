#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvan {

// A growable bitset: bit b lives in byte b / 8 at position b mod 8, least
// significant first. Reading or writing a bit grows the bytes to hold it.
struct BitMask {
    // Empty until the first access.
    std::vector<uint8_t> mask;

    // A negative index reads as clear and is never set.
    bool Has(int index)
    {
        if (index < 0)
            return false;
        ExpandIfNeeded(index);
        return (mask[static_cast<size_t>(index) / 8] >> (index % 8) & 1) != 0;
    }

    void Set(int index, bool on)
    {
        if (index < 0)
            return;
        ExpandIfNeeded(index);
        uint8_t bit = static_cast<uint8_t>(1u << (index % 8));
        uint8_t& byte = mask[static_cast<size_t>(index) / 8];
        byte = on ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
    }

    // Grows the bytes to index / 8 + 1 (keeping the old ones) when shorter.
    // Indices are 0 or more.
    void ExpandIfNeeded(int index)
    {
        size_t needed = static_cast<size_t>(index < 0 ? 0 : index) / 8 + 1;
        if (mask.size() < needed)
            mask.resize(needed, 0);
    }
};

} // namespace korvan
