#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace korvan {

// The free tiles of one row of a prop field: sorted, disjoint, inclusive
// ranges of tile numbers.
class TileRangeSet {
public:
    TileRangeSet(int32_t min, int32_t max);

    // Marks min..max taken.
    void Remove(int32_t min, int32_t max);
    // The index-th free tile in ascending order, or -1.
    int32_t GetTile(int32_t index) const;

    int32_t total = 0;
    std::vector<std::pair<int32_t, int32_t>> ranges;
};

} // namespace korvan
