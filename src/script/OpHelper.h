#pragma once

#include "script/Op.h"
#include "script/ValueType.h"

namespace korvan::script {

// Static helpers over the opcode table.
class OpHelper {
public:
    // The member of a typed family: baseOp + type - 1.
    static Op Op4Type(Op baseOp, ValueType type);
    // I_CONST, F_CONST and S_CONST (one-byte pool index).
    static bool IsConstOp(Op op);
    // The other opcodes with a one-byte operand.
    static bool IsArgOp(Op op);
    // LONG_IF and LONG_JUMP (two-byte signed operand).
    static bool IsArg2Op(Op op);
    // Length in bytes of an instruction that starts with `op`.
    static int InstructionLength(Op op);
};

} // namespace korvan::script
