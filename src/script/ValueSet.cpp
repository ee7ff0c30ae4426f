/*
 * Sizes the seven typed arrays of a set from signed per-type counts.
 */
#include "script/ValueSet.h"

namespace korvan::script {

namespace {

size_t SlotCount(int32_t count)
{
    // Cast directly, -1 would become the largest size_t and the vector constructor would throw.
    return count > 0 ? static_cast<size_t>(count) : 0;
}

} // namespace

ValueSet::ValueSet(const TypeCounts& sizes)
    : b(SlotCount(sizes[0]), 0),
      i(SlotCount(sizes[1]), 0),
      f(SlotCount(sizes[2]), 0.0f),
      s(SlotCount(sizes[3])),
      o(SlotCount(sizes[4])),
      a(SlotCount(sizes[5])),
      v(SlotCount(sizes[6]))
{
}

} // namespace korvan::script
