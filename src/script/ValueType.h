#pragma once

#include <cstdint>

namespace korvan::script {

// The value types of the language. The numeric value selects the member of a typed
// opcode family and the storage array of a ValueSet (array index = value - 1).
enum class ValueType : int32_t {
    Void = 0,
    Bool = 1,
    Int = 2,
    Float = 3,
    String = 4,
    Object = 5,
    Array = 6,
    Var = 7,
    Count = 8,
};

// Number of storage arrays in a ValueSet: one per value type Bool .. Var.
inline constexpr int VALUE_TYPE_SLOTS = 7;

// The enumerator name ("Int", "String", ...) used in error messages.
const char* ValueTypeName(ValueType type);

} // namespace korvan::script
