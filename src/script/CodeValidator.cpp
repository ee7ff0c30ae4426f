/*
 * Walks bytecode along the paths it could take, without running it. Validate takes positions from
 * `pending` and follows each one straight on, checking operands as it goes, while branches add
 * their other target to the list. `seen` marks each instruction start once visited, so loops in
 * the code end and no instruction is checked twice.
 */
#include "script/CodeValidator.h"

#include "script/Function.h"
#include "script/Op.h"
#include "script/OpHelper.h"
#include "script/ScriptError.h"

#include <string>

namespace korvan::script {

namespace {

size_t PoolSize(const ValueSet* set, Op op)
{
    // No set means a size of 0, so every index into it is refused.
    if (!set) {
        return 0;
    }
    switch (op) {
    case Op::I_CONST: return set->i.size();
    case Op::F_CONST: return set->f.size();
    default: return set->s.size();
    }
}

// The number of locals of the type a load or store names.
size_t LocalCount(const ValueSet* locals, int typeIndex)
{
    if (!locals) {
        return 0;
    }
    switch (typeIndex) {
    case 0: return locals->b.size();
    case 1: return locals->i.size();
    case 2: return locals->f.size();
    case 3: return locals->s.size();
    case 4: return locals->o.size();
    case 5: return locals->a.size();
    default: return locals->v.size();
    }
}

const char* PoolName(Op op)
{
    switch (op) {
    case Op::I_CONST: return "Int";
    case Op::F_CONST: return "Float";
    default: return "String";
    }
}

} // namespace

void CodeValidator::Validate(const std::vector<uint8_t>& op, const ValueSet* consts,
    const std::vector<std::shared_ptr<Function>>* funcs, const ValueSet* locals)
{
    // Signed arithmetic lets a backward jump come out below zero, where `follow` catches it,
    // instead of wrapping round.
    const auto size = static_cast<int64_t>(op.size());
    std::vector<uint8_t> seen(op.size(), 0);
    std::vector<int64_t> pending{0};
    // Queues the instruction at `target`; a position at or past the end ends the run.
    auto follow = [&](int64_t target) {
        if (target < 0) {
            throw ScriptError("Jump to a negative position.");
        }
        if (target < size && !seen[static_cast<size_t>(target)]) {
            pending.push_back(target);
        }
    };
    while (!pending.empty()) {
        int64_t pc = pending.back();
        pending.pop_back();
        // Walks straight on from pc; branches queue their other path.
        while (pc < size && !seen[static_cast<size_t>(pc)]) {
            seen[static_cast<size_t>(pc)] = 1;
            const Op current = static_cast<Op>(op[static_cast<size_t>(pc)]);
            const int length = OpHelper::InstructionLength(current);
            if (pc + length > size) {
                throw ScriptError(std::string("Truncated instruction ") + OpName(current) + ".");
            }
            const uint8_t arg = length > 1 ? op[static_cast<size_t>(pc + 1)] : 0;
            // A signed 16-bit offset, low byte first: bytes 254 and 255 give 254 + 256 * -1 = -2.
            const int32_t arg2 = length > 2
                ? static_cast<int32_t>(arg) + 256 * static_cast<int32_t>(static_cast<int8_t>(op[static_cast<size_t>(pc + 2)]))
                : 0;
            const auto value = static_cast<int>(current);
            if (OpHelper::IsConstOp(current)) {
                if (arg >= PoolSize(consts, current)) {
                    throw ScriptError(std::string(PoolName(current)) + " constant index " + std::to_string(arg)
                        + " out of range.");
                }
            } else if (value >= static_cast<int>(Op::B_LOAD) && value <= static_cast<int>(Op::V_STORE)) {
                // Relies on loads and stores lying in runs of VALUE_TYPE_SLOTS opcodes with the
                // same type order, so that the remainder is the type for both. LocalCount has to
                // use that order too.
                const int typeIndex = (value - static_cast<int>(Op::B_LOAD)) % VALUE_TYPE_SLOTS;
                if (arg >= LocalCount(locals, typeIndex)) {
                    throw ScriptError("Local index " + std::to_string(arg) + " out of range.");
                }
            }
            switch (current) {
            case Op::CALL:
                if (!funcs || arg >= funcs->size() || !(*funcs)[arg]) {
                    throw ScriptError("Callee index " + std::to_string(arg) + " out of range.");
                }
                break;
            case Op::RETURN:
                // Setting pc to size ends this walk, and `continue` skips the advance at the
                // bottom. Other queued positions still get their turn.
                pc = size;
                continue;
            case Op::IF:
                // Both ways are checked: an IF at 10 with operand 4 queues 17, and the walk goes
                // on behind the instruction. These sums have to agree with the machine's, or other
                // bytes would be checked than are run.
                follow(pc + arg + 3);
                break;
            case Op::ELSE:
                follow(pc + arg + 3);
                pc = size;
                continue;
            case Op::CONTINUE:
                // A backward jump: operand 3 at position 20 leads to 12, but at position 5 it
                // gives -3 and `follow` raises the error.
                follow(pc - arg - 5);
                pc = size;
                continue;
            case Op::LONG_IF:
                follow(pc + 3 + arg2);
                break;
            case Op::LONG_JUMP:
                follow(pc + 3 + arg2);
                pc = size;
                continue;
            default:
                break;
            }
            pc += length;
        }
    }
}

} // namespace korvan::script
