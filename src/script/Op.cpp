/*
 * Turns an opcode into printable text. Named opcodes come from a constant table indexed by the
 * opcode's numeric value. Higher values fall through to a second table of decimal texts, built on
 * first use, so the caller gets a C string either way and never has to free it.
 */
#include "script/Op.h"

#include <array>
#include <string>

namespace korvan::script {

namespace {

// The position is the opcode's value, so the order here must follow the Op enum; an entry put in
// the wrong place shifts the name of each later opcode.
constexpr std::array<const char*, 109> OP_NAMES = {
    "NOP",
    "B_NOT",
    "B_AND",
    "B_OR",
    "B_XOR",
    "I_MUL",
    "I_DIV",
    "I_ADD",
    "I_SUB",
    "I_NEG",
    "F_MUL",
    "F_DIV",
    "F_ADD",
    "F_SUB",
    "F_NEG",
    "S_ADD",
    "B_EQ",
    "I_EQ",
    "I_LT",
    "I_GT",
    "F_EQ",
    "F_LT",
    "F_GT",
    "S_EQ",
    "S_LEN",
    "S_SUB",
    "S_TOLOWER",
    "S_TOUPPER",
    "S_STARTSWITH",
    "S_ENDSWITH",
    "B_TRUE",
    "B_FALSE",
    "V_NULL",
    "I_U8",
    "I_CONST",
    "F_CONST",
    "S_CONST",
    "CALL",
    "RETURN",
    "IF",
    "ELSE",
    "CONTINUE",
    "LONG_IF",
    "LONG_JUMP",
    "B_LOAD",
    "I_LOAD",
    "F_LOAD",
    "S_LOAD",
    "O_LOAD",
    "A_LOAD",
    "V_LOAD",
    "B_STORE",
    "I_STORE",
    "F_STORE",
    "S_STORE",
    "O_STORE",
    "A_STORE",
    "V_STORE",
    "B_POP",
    "I_POP",
    "F_POP",
    "S_POP",
    "O_POP",
    "A_POP",
    "V_POP",
    "B_DUP",
    "I_DUP",
    "F_DUP",
    "S_DUP",
    "O_DUP",
    "A_DUP",
    "V_DUP",
    "B_TO_V",
    "I_TO_V",
    "F_TO_V",
    "S_TO_V",
    "O_TO_V",
    "A_TO_V",
    "V_TO_B",
    "V_TO_I",
    "V_TO_F",
    "V_TO_S",
    "V_TO_O",
    "V_TO_A",
    "O_NEW",
    "O_GET",
    "O_SET",
    "O_HAS",
    "O_DEL",
    "O_KEYS",
    "A_NEW",
    "A_LEN",
    "A_GET",
    "A_SET",
    "A_PUSH_V",
    "A_POP_V",
    "A_SLICE",
    "A_REMOVE_AT",
    "A_INSERT_AT",
    "V_TO_JSON",
    "S_PARSE_JSON",
    "AST_SYMBOL",
    "AST_BLOCK",
    "AST_FOR",
    "AST_BREAK",
    "AST_CONTINUE",
    "AST_AS",
    "AST_ELEMENT",
    "AST_MEMBER",
};

// Texts for the opcode values that have no name, kept alive for the process.
const std::array<std::string, 256>& NumberNames()
{
    // A function-local static is built once, on the first call, even when threads race. The
    // strings never move afterwards, which keeps the c_str() pointers given out by OpName valid.
    static const std::array<std::string, 256> names = [] {
        std::array<std::string, 256> out;
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] = std::to_string(i);
        }
        return out;
    }();
    return names;
}

} // namespace

const char* OpName(Op op)
{
    const auto value = static_cast<size_t>(op);
    if (value < OP_NAMES.size()) {
        return OP_NAMES[value];
    }
    // Reached for values from 109 up: 109 gives "109". The value must be below 256, the size of
    // the table.
    return NumberNames()[value].c_str();
}

} // namespace korvan::script
