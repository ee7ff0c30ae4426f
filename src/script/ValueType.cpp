/*
 * Maps a value type to a string literal, which callers must not free.
 */
#include "script/ValueType.h"

namespace korvan::script {

const char* ValueTypeName(ValueType type)
{
    switch (type) {
    case ValueType::Void: return "Void";
    case ValueType::Bool: return "Bool";
    case ValueType::Int: return "Int";
    case ValueType::Float: return "Float";
    case ValueType::String: return "String";
    case ValueType::Object: return "Object";
    case ValueType::Array: return "Array";
    case ValueType::Var: return "Var";
    case ValueType::Count: return "Count";
    }
    // Reached only by a number cast to ValueType that matches no case above, so the result is
    // never null.
    return "Unknown";
}

} // namespace korvan::script
