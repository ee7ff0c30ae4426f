/*
 * Shared helpers for the script tests, so that expectations can be written as plain UTF-8 literals
 * and short opcode lists. ErrorOf turns a raised ScriptError into its message, which lets one
 * equality check cover both failure and success; other exception types pass through it.
 */
#pragma once

#include "script/Compiler.h"
#include "script/Function.h"
#include "script/Op.h"
#include "script/ScriptError.h"
#include "script/Unicode.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace korvan::script::test {

// The message of the ScriptError that `action` raises, or "<no error>".
inline std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ScriptError& error) {
        return error.what();
    }
    return "<no error>";
}

inline std::string CompileError(const std::string& source)
{
    return ErrorOf([&] { Compiler::FromSource(source); });
}

// Code bytes from opcodes and plain operand numbers.
struct Byte {
    // Both constructors convert implicitly, so one brace list can mix opcodes and numbers; a
    // number keeps only its low eight bits.
    Byte(Op op) : value(static_cast<uint8_t>(op)) {}
    Byte(int number) : value(static_cast<uint8_t>(number)) {}
    uint8_t value;
};

inline std::vector<uint8_t> Code(std::initializer_list<Byte> bytes)
{
    std::vector<uint8_t> out;
    for (const Byte& b : bytes) {
        out.push_back(b.value);
    }
    return out;
}

inline String Str(const std::string& utf8)
{
    return MakeString(Unicode::ToUtf16(utf8));
}

inline std::string Utf8(const String& text)
{
    return text ? Unicode::ToUtf8(*text) : std::string("<null>");
}

} // namespace korvan::script::test
