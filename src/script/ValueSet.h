#pragma once

#include "script/ValueType.h"
#include "script/Var.h"

#include <array>
#include <cstdint>
#include <vector>

namespace korvan::script {

// Counts per value type, indexed by type - 1 (Bool .. Var).
using TypeCounts = std::array<int32_t, VALUE_TYPE_SLOTS>;

// Seven storage arrays, one per value type Bool .. Var. Serves as the stacks of a
// machine, the locals of a running function and a function's constant pool. An
// empty array is an absent one.
struct ValueSet {
    std::vector<uint8_t> b;
    std::vector<int32_t> i;
    std::vector<float> f;
    std::vector<String> s;
    std::vector<Object> o;
    std::vector<Array> a;
    std::vector<Var> v;

    // Every array absent.
    ValueSet() = default;
    // Each array with sizes[type - 1] slots of the empty value, or absent when that
    // count is not greater than 0.
    explicit ValueSet(const TypeCounts& sizes);
};

} // namespace korvan::script
