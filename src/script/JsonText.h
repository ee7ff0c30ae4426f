#pragma once

#include "script/Var.h"

#include <string>

namespace korvan::script {

// Reading and writing JSON text for vars (the JsonParse and JsonStringify built-ins).
// Object keys keep their order both ways.
class JsonText {
public:
    // Containers nested deeper than this are refused both ways (a container that
    // holds itself is refused the same way).
    static constexpr int MAX_DEPTH = 512;

    // null, true/false, numbers (int, 64-bit integer, float, double), strings,
    // objects with their keys in order and arrays. Raises a ScriptError for nesting
    // beyond MAX_DEPTH.
    static std::u16string Write(const Var& value);
    // A JSON object gives a new Object, an array a new Array, a string a String,
    // true/false a Bool, null a null var, a number without fraction or exponent a
    // 64-bit integer (a double when it does not fit) and any other number a double.
    // Raises a ScriptError for text that is not JSON or nests beyond MAX_DEPTH.
    static Var Read(const std::u16string& text);
};

} // namespace korvan::script
