/*
 * Classifies opcodes by the operand bytes that follow them and derives instruction lengths from
 * that, so code that steps through bytecode depends on these groups being right.
 */
#include "script/OpHelper.h"

namespace korvan::script {

Op OpHelper::Op4Type(Op baseOp, ValueType type)
{
    // With B_LOAD as base and String (4), the offset is 3, giving S_LOAD.
    return static_cast<Op>(static_cast<int>(baseOp) + static_cast<int>(type) - 1);
}

bool OpHelper::IsConstOp(Op op)
{
    return op == Op::I_CONST || op == Op::F_CONST || op == Op::S_CONST;
}

bool OpHelper::IsArgOp(Op op)
{
    switch (op) {
    case Op::I_U8:
    case Op::CALL:
    case Op::IF:
    case Op::ELSE:
    case Op::CONTINUE:
    case Op::O_NEW:
    case Op::A_NEW:
        return true;
    default:
        break;
    }
    const auto value = static_cast<int>(op);
    // Relies on the typed loads and stores being numbered without a gap.
    return value >= static_cast<int>(Op::B_LOAD) && value <= static_cast<int>(Op::V_STORE);
}

bool OpHelper::IsArg2Op(Op op)
{
    return op == Op::LONG_IF || op == Op::LONG_JUMP;
}

int OpHelper::InstructionLength(Op op)
{
    int length = 1;
    if (IsConstOp(op) || IsArgOp(op)) {
        length += 1;
    }
    if (IsArg2Op(op)) {
        length += 2;
    }
    return length;
}

} // namespace korvan::script
