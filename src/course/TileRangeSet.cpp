/*
 * Keeps free tiles as ranges that Remove trims, splits or erases, with total following each change
 * so that valid GetTile indices run from 0 to total - 1.
 */
#include "course/TileRangeSet.h"

#include <cstddef>

namespace korvan {

TileRangeSet::TileRangeSet(int32_t min, int32_t max)
{
    if (max >= min) {
        ranges.emplace_back(min, max);
        total = max - min + 1;
    }
}

void TileRangeSet::Remove(int32_t min, int32_t max)
{
    // i moves on only when the range stays; erase brings the next one into the same slot.
    for (size_t i = 0; i < ranges.size();) {
        auto [first, last] = ranges[i];
        if (first > max)
            break;
        if (last < min) {
            ++i;
            continue;
        }
        // Removing 3..5 from 0..9 leaves 0..2 and 6..9, and total falls from 10 to 7.
        if (first < min && last > max) {
            // Strictly inside: split in two.
            ranges[i] = {first, min - 1};
            ranges.insert(ranges.begin() + static_cast<long>(i) + 1, {max + 1, last});
            total -= max - min + 1;
            return;
        }
        if (first < min) {
            ranges[i].second = min - 1;
            total -= last - min + 1;
            ++i;
        } else if (last > max) {
            ranges[i].first = max + 1;
            total -= max - first + 1;
            ++i;
        } else {
            total -= last - first + 1;
            ranges.erase(ranges.begin() + static_cast<long>(i));
        }
    }
}

int32_t TileRangeSet::GetTile(int32_t index) const
{
    if (index < 0)
        return -1;
    for (const auto& [first, last] : ranges) {
        const int32_t size = last - first + 1;
        if (index < size)
            return first + index;
        // With 0..2 and 6..9, index 4 skips the first three tiles and becomes 1, which gives tile
        // 7.
        index -= size;
    }
    return -1;
}

} // namespace korvan
