/*
 * Runs script bytecode on seven typed stacks that callers and callees share. Execute and Invoke
 * pass code through CodeValidator before its first run, then hand it to Run, which jumps from
 * handler to handler and sends the less frequent instructions to ExecuteReferenceOp. Invoke swaps
 * in fresh locals, moves the arguments off the stacks into them and restores the caller's locals
 * afterwards; results come back by staying on the stacks. Run holds the bool, int and float stack
 * pointers in its own variables, so they must be saved before code that uses the members and
 * reloaded after it.
 */
#include "script/VM.h"

#include "script/CodeValidator.h"
#include "script/Function.h"
#include "script/JsonText.h"
#include "script/ObjectMap.h"
#include "script/Op.h"
#include "script/OpHelper.h"
#include "script/ScriptError.h"
#include "script/Unicode.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>
#include <utility>

namespace korvan::script {

namespace {

// One size for each of the seven typed stacks. The push checks rely on it: STACK_SIZE - 1 is the
// last valid index.
constexpr TypeCounts STACK_COUNTS = {VM::STACK_SIZE, VM::STACK_SIZE, VM::STACK_SIZE, VM::STACK_SIZE,
    VM::STACK_SIZE, VM::STACK_SIZE, VM::STACK_SIZE};

[[noreturn]] void Overflow(ValueType type)
{
    throw ScriptError(std::string("Stack overflow: more than ") + std::to_string(VM::STACK_SIZE)
        + " values of type " + ValueTypeName(type) + ".");
}

[[noreturn]] void Underflow(ValueType type)
{
    throw ScriptError(std::string("Stack underflow: no value of type ") + ValueTypeName(type) + " to pop.");
}

// The handler table of the machine's threaded dispatch: the given handlers, `other`
// for the remaining opcodes that name an instruction and `none` for the values that
// name none.
std::array<const void*, 256> DispatchTable(std::initializer_list<std::pair<Op, const void*>> handlers,
    const void* other, const void* none)
{
    // Defaults are filled in first and the given handlers then replace theirs. The bound takes
    // S_PARSE_JSON as the highest opcode: one numbered above it, without a handler of its own,
    // would go to `none`.
    std::array<const void*, 256> table{};
    for (size_t value = 0; value < table.size(); ++value) {
        table[value] = value <= static_cast<size_t>(Op::S_PARSE_JSON) ? other : none;
    }
    for (const auto& [op, handler] : handlers) {
        table[static_cast<size_t>(op)] = handler;
    }
    return table;
}

[[noreturn]] void FailedToHalt()
{
    throw ScriptError("script failed to halt");
}

// Why a run ends with an error. The stack type passed along with it matters for Underflow and
// Overflow; Budget ignores it.
enum class RunStop { Underflow, Overflow, Budget };

// Ends a run of code with an error: the stack pointers held by the run and its
// instruction count go back to the machine first.
[[noreturn]] void StopRun(VM& vm, RunStop why, ValueType type, int pb, int pi, int pf, int count)
{
    vm.spb = pb;
    vm.spi = pi;
    vm.spf = pf;
    vm.instructionCount += static_cast<uint64_t>(count);
    // The cases need no break, because the functions they call never return.
    switch (why) {
    case RunStop::Underflow: Underflow(type);
    case RunStop::Overflow: Overflow(type);
    default: FailedToHalt();
    }
}

[[noreturn]] void NullOperand(const char* what, Op op)
{
    throw ScriptError(std::string("Null ") + what + " used with " + OpName(op) + ".");
}

[[noreturn]] void ArrayTooLong()
{
    throw ScriptError("Array longer than the limit of " + std::to_string(VM::MAX_ARRAY_LENGTH) + " elements.");
}

// Serves both the local counts of a function and the parameter counts made in BindArguments.
bool HasLocals(const TypeCounts& counts)
{
    return std::any_of(counts.begin(), counts.end(), [](int32_t count) { return count > 0; });
}

// Gives null when there is nothing to hold, which spares a function without locals the allocation.
// Code that reads `locals` has to allow for that, as Run and BindArguments do.
std::unique_ptr<ValueSet> MakeLocals(const TypeCounts& counts)
{
    return HasLocals(counts) ? std::make_unique<ValueSet>(counts) : nullptr;
}

// Signed overflow is undefined in C++, so the sum is made on unsigned values, which wrap modulo
// 2^32: 2147483647 + 1 gives -2147483648.
int32_t WrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t WrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Keeps the low 32 bits of the product: 65536 * 65536 gives 0.
int32_t WrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Integer division that neither traps nor raises: a zero divisor gives 0.
int32_t SafeDiv(int32_t a, int32_t b)
{
    if (b == 0) {
        return 0;
    }
    // The quotient would be 2147483648, which does not fit in an int32_t, so the wrapped value is
    // returned, which is the dividend itself.
    if (a == std::numeric_limits<int32_t>::min() && b == -1) {
        return a;
    }
    return a / b;
}

// Null equals null alone; a null string and an empty one differ. Comparing the pointers first
// spares a text comparison when both are the same string.
bool StringEquals(const String& a, const String& b)
{
    if (!a || !b) {
        return !a && !b;
    }
    return a == b || *a == *b;
}

// Null counts as empty. When one side adds nothing, the other string is returned as it is, without
// a copy of its text; the result is never null.
String Concat(const String& a, const String& b)
{
    const bool aEmpty = !a || a->empty();
    const bool bEmpty = !b || b->empty();
    if (bEmpty && a) {
        return a;
    }
    if (aEmpty && b) {
        return b;
    }
    // Two empty operands get this far when both are null; the returns above took the other empty
    // cases. Below this point both hold text.
    if (aEmpty && bEmpty) {
        return MakeString(std::u16string());
    }
    std::u16string joined;
    joined.reserve(a->size() + b->size());
    joined.append(*a).append(*b);
    return MakeString(std::move(joined));
}

// A negative start counts from the end and a count that is too large is cut. For a text of 5,
// start -2 and count 4 give from = 3 and taken = min(4, 2) = 2, the last two units. Positions are
// UTF-16 code units.
String Substring(const String& text, int32_t start, int32_t count)
{
    if (!text) {
        return MakeString(std::u16string());
    }
    const auto length = static_cast<int64_t>(text->size());
    // Held in 64 bits so that the sums and differences below cannot overflow.
    int64_t from = start;
    int64_t taken = count;
    if (from >= length || taken <= 0) {
        return MakeString(std::u16string());
    }
    if (from < 0) {
        // A start further back than the beginning is moved to 0: length 5 with start -9 gives -4,
        // then 0.
        from = std::max<int64_t>(0, length + from);
    }
    taken = std::min(taken, length - from);
    return MakeString(text->substr(static_cast<size_t>(from), static_cast<size_t>(taken)));
}

// Checks that [start, start + count) lies inside an array of `size` elements.
void CheckRange(int32_t start, int32_t count, size_t size, Op op)
{
    // The sum is made in 64 bits, since start 2147483647 with count 1 would overflow an int32_t.
    // An empty range at the very end, start == size with count 0, is accepted.
    if (start < 0 || count < 0 || static_cast<int64_t>(start) + count > static_cast<int64_t>(size)) {
        throw ScriptError(std::string(OpName(op)) + ": range " + std::to_string(start) + ", "
            + std::to_string(count) + " lies outside an array of " + std::to_string(size) + " elements.");
    }
}

} // namespace

// No locals are made here, so `locals` stays null until Invoke installs those of a function.
VM::VM() : stack(STACK_COUNTS)
{
}

// The locals made here belong to code run directly through Execute; functions get their own in
// Invoke.
VM::VM(const TypeCounts& localCounts) : stack(STACK_COUNTS), locals(MakeLocals(localCounts))
{
}

// Each stack pointer is the index of the top value and is negative when the stack is empty, so a
// push is refused once the pointer has reached STACK_SIZE - 1. The check comes before the
// increment, which leaves the stack unchanged when it raises.
void VM::StackPush(bool value)
{
    if (spb >= STACK_SIZE - 1) {
        Overflow(ValueType::Bool);
    }
    // Bools are kept as the bytes 0 and 1.
    stack.b[++spb] = value ? 1 : 0;
}

void VM::StackPush(int32_t value)
{
    if (spi >= STACK_SIZE - 1) {
        Overflow(ValueType::Int);
    }
    stack.i[++spi] = value;
}

void VM::StackPush(float value)
{
    if (spf >= STACK_SIZE - 1) {
        Overflow(ValueType::Float);
    }
    stack.f[++spf] = value;
}

void VM::StackPush(String value)
{
    if (sps >= STACK_SIZE - 1) {
        Overflow(ValueType::String);
    }
    // The parameter is already the callee's own, so it can be moved into the slot.
    stack.s[++sps] = std::move(value);
}

void VM::StackPush(Object value)
{
    if (spo >= STACK_SIZE - 1) {
        Overflow(ValueType::Object);
    }
    stack.o[++spo] = std::move(value);
}

void VM::StackPush(Array value)
{
    if (spa >= STACK_SIZE - 1) {
        Overflow(ValueType::Array);
    }
    stack.a[++spa] = std::move(value);
}

void VM::StackPush(Var value)
{
    if (spv >= STACK_SIZE - 1) {
        Overflow(ValueType::Var);
    }
    stack.v[++spv] = std::move(value);
}

// The depth check comes first, so a failing pop leaves the pointer where it was.
bool VM::PopBool()
{
    if (spb < 0) {
        Underflow(ValueType::Bool);
    }
    return stack.b[spb--] != 0;
}

int32_t VM::PopInt()
{
    if (spi < 0) {
        Underflow(ValueType::Int);
    }
    return stack.i[spi--];
}

float VM::PopFloat()
{
    if (spf < 0) {
        Underflow(ValueType::Float);
    }
    return stack.f[spf--];
}

String VM::PopString()
{
    if (sps < 0) {
        Underflow(ValueType::String);
    }
    // Moving the value out hands it to the caller instead of leaving a second holder in the unused
    // slot above the top.
    return std::move(stack.s[sps--]);
}

Object VM::PopObject()
{
    if (spo < 0) {
        Underflow(ValueType::Object);
    }
    return std::move(stack.o[spo--]);
}

Array VM::PopArray()
{
    if (spa < 0) {
        Underflow(ValueType::Array);
    }
    return std::move(stack.a[spa--]);
}

Var VM::PopVar()
{
    if (spv < 0) {
        Underflow(ValueType::Var);
    }
    // The slot is given a fresh Var after the move, so what was popped does not linger there,
    // whatever a move leaves behind. The value is taken into a local first because the slot is
    // overwritten before the return.
    Var value = std::move(stack.v[spv]);
    stack.v[spv--] = Var();
    return value;
}

// Drops the top value of the named stack, with the same underflow check as the typed pops. A type
// without a stack, such as Void, is ignored.
void VM::StackPop(ValueType type)
{
    switch (type) {
    case ValueType::Bool: PopBool(); break;
    case ValueType::Int: PopInt(); break;
    case ValueType::Float: PopFloat(); break;
    case ValueType::String: PopString(); break;
    case ValueType::Object: PopObject(); break;
    case ValueType::Array: PopArray(); break;
    case ValueType::Var: PopVar(); break;
    default: break;
    }
}

// Arguments are matched by type, not by overall position, because each type has its own stack. For
// parameters (Int, String, Int), the top two ints go to int locals 0 and 1 and the top string to
// string local 0. The parameters of a type must therefore occupy its lowest slots.
void VM::BindArguments(const Function& func)
{
    TypeCounts perType{};
    for (const ValueType type : func.arguments) {
        const auto t = static_cast<int>(type);
        // Type values run from 1 to VALUE_TYPE_SLOTS; the check keeps t - 1 a valid index into
        // perType.
        if (t < 1 || t > VALUE_TYPE_SLOTS) {
            throw ScriptError("Function '" + func.name + "' has a parameter of type " + ValueTypeName(type) + ".");
        }
        ++perType[t - 1];
    }
    // Must come before the test for null locals: a function with neither parameters nor locals is
    // valid.
    if (!HasLocals(perType)) {
        return;
    }
    // Moves the top `count` values of one stack into locals 0 .. count - 1 (the deepest
    // value into local 0) and pops them.
    auto bind = [&](auto& stackValues, int& sp, auto& localValues, ValueType type, auto reset) {
        const int count = perType[static_cast<int>(type) - 1];
        if (count == 0) {
            return;
        }
        // Both checks precede the first move, so this stack is intact when either raises.
        if (sp + 1 < count) {
            Underflow(type);
        }
        if (localValues.size() < static_cast<size_t>(count)) {
            throw ScriptError("Function '" + func.name + "' has fewer locals than parameters.");
        }
        // With the pointer at 5 and two arguments, first = 4: slot 4 goes to local 0, slot 5 to
        // local 1, and the pointer drops to 3.
        const int first = sp - count + 1;
        for (int k = 0; k < count; ++k) {
            localValues[static_cast<size_t>(k)] = std::move(stackValues[static_cast<size_t>(first + k)]);
            // Clears the vacated slot, so that the stack does not keep an argument's string,
            // object or array in use.
            stackValues[static_cast<size_t>(first + k)] = reset;
        }
        sp -= count;
    };
    if (!locals) {
        throw ScriptError("Function '" + func.name + "' has fewer locals than parameters.");
    }
    bind(stack.b, spb, locals->b, ValueType::Bool, uint8_t{0});
    bind(stack.i, spi, locals->i, ValueType::Int, int32_t{0});
    bind(stack.f, spf, locals->f, ValueType::Float, 0.0f);
    bind(stack.s, sps, locals->s, ValueType::String, String());
    bind(stack.o, spo, locals->o, ValueType::Object, Object());
    bind(stack.a, spa, locals->a, ValueType::Array, Array());
    bind(stack.v, spv, locals->v, ValueType::Var, Var());
}

// Passes no callee pointer, so the code is validated on this very call and its handler addresses
// are not kept.
void VM::Call(Function& func)
{
    Invoke(func, nullptr);
}

// The common path of a call, from outside or from a CALL instruction. A non-null callee makes its
// validation and handler addresses reusable for later calls on this machine. Nothing here copies a
// result: the function leaves it on the shared stacks.
void VM::Invoke(Function& func, const std::shared_ptr<Function>* callee)
{
    // Puts the caller's locals back when Invoke ends, whether by return or by exception. It must
    // be set up before `locals` is replaced below.
    struct LocalsGuard {
        VM& vm;
        std::unique_ptr<ValueSet> saved;
        ~LocalsGuard() { vm.locals = std::move(saved); }
    } guard{*this, std::move(locals)};

    // Made anew for each call, so recursive calls do not share variables. They must exist before
    // BindArguments, which fills them.
    locals = MakeLocals(func.localCounts);
    BindArguments(func);
    // A host callback takes precedence over bytecode. It finds its arguments in the machine's
    // locals, already popped from the stacks.
    if (func.execute) {
        func.execute(func, *this);
    } else if (!func.op) {
        throw ScriptError("Failed to invoke ZindleScrip function: " + func.name);
    } else {
        const auto* callees = func.functions.empty() ? nullptr : &func.functions;
        // A function's locals are always made from its counts, so the code of a callee
        // is checked once per machine, however often it is called. The machine keeps
        // the callees it has checked alive, so that no other function can take the
        // place of one in the record.
        if (!callee) {
            CodeValidator::Validate(*func.op, func.consts.get(), callees, locals.get());
            Run(*func.op, func.consts.get(), callees, nullptr);
            return;
        }
        // Recorded after validation has succeeded, so code that fails raises again on the next
        // call instead of being taken as checked.
        auto found = checkedCallees.find(*callee);
        if (found == checkedCallees.end()) {
            CodeValidator::Validate(*func.op, func.consts.get(), callees, locals.get());
            found = checkedCallees.emplace(*callee, std::vector<const void*>()).first;
        }
        // Run fills this vector on the callee's first run and reuses it later.
        Run(*func.op, func.consts.get(), callees, &found->second);
    }
}

// Runs code against the machine's current locals, without making new ones. The code is validated
// on each call, and its handler addresses last for this one run.
void VM::Execute(const std::vector<uint8_t>& op, const ValueSet* consts,
    const std::vector<std::shared_ptr<Function>>* funcs)
{
    CodeValidator::Validate(op, consts, funcs, locals.get());
    Run(op, consts, funcs, nullptr);
}

// The code must have been validated against the same constants, functions and locals: the handlers
// index these directly and check only stack depths and the budget. `handlers` may be null; if
// given, it keeps the addresses between runs.
void VM::Run(const std::vector<uint8_t>& op, const ValueSet* consts,
    const std::vector<std::shared_ptr<Function>>* funcs, std::vector<const void*>* handlers)
{
    // Each instruction ends by fetching and jumping to the next one itself (threaded
    // dispatch through a table of handler addresses): a jump of its own per handler
    // is far easier for the processor to foresee than one shared jump in a switch.
    // The instructions over bools, ints and floats, the loads and stores of those
    // types, calls and jumps have handlers here; the others go through
    // ExecuteReferenceOp. No handler may hold an object with a destructor when it
    // moves on: a computed jump out of a block does not end what the block holds.
    static const std::array<const void*, 256> table = DispatchTable(
        {
            {Op::NOP, &&nop},
            {Op::B_NOT, &&b_not},
            {Op::B_AND, &&b_and},
            {Op::B_OR, &&b_or},
            {Op::B_XOR, &&b_xor},
            {Op::B_EQ, &&b_eq},
            {Op::I_MUL, &&i_mul},
            {Op::I_DIV, &&i_div},
            {Op::I_ADD, &&i_add},
            {Op::I_SUB, &&i_sub},
            {Op::I_NEG, &&i_neg},
            {Op::F_MUL, &&f_mul},
            {Op::F_DIV, &&f_div},
            {Op::F_ADD, &&f_add},
            {Op::F_SUB, &&f_sub},
            {Op::F_NEG, &&f_neg},
            {Op::I_EQ, &&i_eq},
            {Op::I_LT, &&i_lt},
            {Op::I_GT, &&i_gt},
            {Op::F_EQ, &&f_eq},
            {Op::F_LT, &&f_lt},
            {Op::F_GT, &&f_gt},
            {Op::B_TRUE, &&b_true},
            {Op::B_FALSE, &&b_false},
            {Op::I_U8, &&i_u8},
            {Op::I_CONST, &&i_const},
            {Op::F_CONST, &&f_const},
            {Op::CALL, &&call},
            {Op::RETURN, &&finished},
            {Op::IF, &&if_},
            {Op::ELSE, &&else_},
            {Op::CONTINUE, &&continue_},
            {Op::LONG_IF, &&long_if},
            {Op::LONG_JUMP, &&long_jump},
            {Op::B_LOAD, &&b_load},
            {Op::I_LOAD, &&i_load},
            {Op::F_LOAD, &&f_load},
            {Op::B_STORE, &&b_store},
            {Op::I_STORE, &&i_store},
            {Op::F_STORE, &&f_store},
            {Op::B_POP, &&b_pop},
            {Op::I_POP, &&i_pop},
            {Op::F_POP, &&f_pop},
            {Op::B_DUP, &&b_dup},
            {Op::I_DUP, &&i_dup},
            {Op::F_DUP, &&f_dup},
        },
        &&reference, &&nop);

    const uint8_t* const code = op.data();
    const size_t size = op.size();
    size_t pc = 0;
    // Starts at 0 for each run, so a called function has a budget of its own, and the CALL counts
    // as one instruction for its caller.
    int count = 0;

    // The handler of the instruction at each position of the code, and past its last
    // one the end of the run, so that fetching an instruction needs no test for the
    // end: only jumps can leave the code, and they stop at its end.
    std::vector<const void*> ownHandlers;
    // A filled vector has size + 1 entries and is left alone. This matters in recursion: resizing
    // it in an inner run could move the storage that the outer run still reads through `handler`.
    std::vector<const void*>& at = handlers ? *handlers : ownHandlers;
    // A few pairs of instructions that compiled code often holds run as one, where
    // the second follows the first in full: the pair's handler carries out both,
    // with every check of both, or, when a check fails or the budget leaves room for
    // only one, runs the first alone (which then fails or stops as it should). A jump
    // to the second of a pair still finds its own handler at its position.
    if (at.size() != size + 1) {
        at.resize(size + 1);
        // Goes over each byte, operands included, without working out where instructions begin.
        // Any position therefore has an entry, and those that fall on operand bytes do no harm
        // unless a jump leads there.
        for (size_t position = 0; position < size; ++position) {
            const auto first = static_cast<Op>(code[position]);
            const size_t next = position + static_cast<size_t>(OpHelper::InstructionLength(first));
            const auto second = next < size ? static_cast<Op>(code[next]) : Op::NOP;
            // The second instruction must lie fully inside the code, operand included, before the
            // two may run as one.
            const bool whole = next < size
                && next + static_cast<size_t>(OpHelper::InstructionLength(second)) <= size;
            const void* pair = nullptr;
            if (whole) {
                switch (first) {
                case Op::I_LOAD:
                    pair = second == Op::I_LOAD ? &&i_load_i_load : second == Op::I_U8 ? &&i_load_i_u8 : nullptr;
                    break;
                case Op::I_U8:
                    pair = second == Op::I_ADD ? &&i_u8_i_add
                        : second == Op::I_SUB  ? &&i_u8_i_sub
                        : second == Op::I_MUL  ? &&i_u8_i_mul
                                               : nullptr;
                    break;
                case Op::I_ADD: pair = second == Op::I_STORE ? &&i_add_i_store : nullptr; break;
                case Op::I_SUB: pair = second == Op::I_STORE ? &&i_sub_i_store : nullptr; break;
                case Op::I_MUL: pair = second == Op::I_STORE ? &&i_mul_i_store : nullptr; break;
                case Op::I_EQ: pair = second == Op::IF ? &&i_eq_if : nullptr; break;
                case Op::I_LT: pair = second == Op::IF ? &&i_lt_if : nullptr; break;
                case Op::I_GT: pair = second == Op::IF ? &&i_gt_if : nullptr; break;
                default: break;
                }
            }
            // Without a matching pair the position gets the plain handler of its own opcode.
            at[position] = pair ? pair : table[static_cast<size_t>(first)];
        }
        // The extra entry lets the last instruction fetch its successor like any other; jumps past
        // the code are brought to this position too.
        at[size] = &&end;
    }
    // Stays valid for the whole run, as the vector is not resized after this point.
    const void* const* const handler = at.data();

    // The bool, int and float stack pointers and the storage of those stacks and
    // locals are held here while the code runs, so that a store into a stack does
    // not make the compiler reload them from the machine. The pointers go back to the
    // machine before anything that uses its own operations (calls, the instructions
    // over strings, containers and vars) and when the run ends, normally or by an error
    // (an error raised by those operations finds the machine up to date already).
    int pb = 0;
    int pi = 0;
    int pf = 0;
    uint8_t* B = nullptr;
    int32_t* I = nullptr;
    float* F = nullptr;
    uint8_t* LB = nullptr;
    int32_t* LI = nullptr;
    float* LF = nullptr;
// Takes the pointers from the machine, and gives them back to it. Written out rather
// than called, so that nothing held here ever has its address taken and all of it
// can stay in registers.
#define KORVAN_RELOAD()                                                                                            \
    do {                                                                                                           \
        pb = spb;                                                                                                  \
        pi = spi;                                                                                                  \
        pf = spf;                                                                                                  \
        B = stack.b.data();                                                                                        \
        I = stack.i.data();                                                                                        \
        F = stack.f.data();                                                                                        \
        LB = locals ? locals->b.data() : nullptr;                                                                  \
        LI = locals ? locals->i.data() : nullptr;                                                                  \
        LF = locals ? locals->f.data() : nullptr;                                                                  \
    } while (false)
// Writes back the pointers alone. The stack and local storage was changed in place through B, I,
// F, LB, LI and LF and needs no copying.
#define KORVAN_SAVE()                                                                                              \
    do {                                                                                                           \
        spb = pb;                                                                                                  \
        spi = pi;                                                                                                  \
        spf = pf;                                                                                                  \
    } while (false)
    // Takes over what is on the stacks already, such as values left by the caller, so the pointers
    // need not start out as empty.
    KORVAN_RELOAD();

// The checks that the code check cannot make: stack depths (and, in the dispatch, the
// budget). The machine is brought up to date before the error is raised.
#define KORVAN_NEED(sp, n, type)                                                                                   \
    do {                                                                                                           \
        if ((sp) + 1 < (n)) {                                                                                      \
            StopRun(*this, RunStop::Underflow, type, pb, pi, pf, count);                                           \
        }                                                                                                          \
    } while (false)
// Makes sure of one free slot. Like the depth check, it has to run before the handler changes
// anything, so that the depths saved on an error are those before the instruction.
#define KORVAN_ROOM(sp, type)                                                                                      \
    do {                                                                                                           \
        if ((sp) >= STACK_SIZE - 1) {                                                                              \
            StopRun(*this, RunStop::Overflow, type, pb, pi, pf, count);                                            \
        }                                                                                                          \
    } while (false)
// Operand bytes: instructions were checked to be complete, so they are there.
#define KORVAN_ARG() code[pc + 1]
// A signed 16-bit offset, low byte first: the bytes 0xF0 0xFF give 240 + 256 * -1 = -16.
#define KORVAN_ARG2() (static_cast<int32_t>(code[pc + 1]) + 256 * static_cast<int32_t>(static_cast<int8_t>(code[pc + 2])))

// Moves to a jump's target; at or past the end of the code, to its end.
#define KORVAN_JUMP(target)                                                                                        \
    do {                                                                                                           \
        const int64_t to = (target);                                                                               \
        pc = to < static_cast<int64_t>(size) ? static_cast<size_t>(to) : size;                                     \
    } while (false)
// Carries on with the instruction at pc, within the budget (a run that has used it
// all may still end; the end counts as no instruction).
#define KORVAN_DISPATCH()                                                                                          \
    do {                                                                                                           \
        if (count == INSTRUCTION_BUDGET) {                                                                         \
            goto spent;                                                                                            \
        }                                                                                                          \
        ++count;                                                                                                   \
        goto* handler[pc];                                                                                         \
    } while (false)
// `length` is the whole instruction, opcode and operands; a wrong one would make the next fetch
// read an operand as an opcode.
#define KORVAN_NEXT(length)                                                                                        \
    do {                                                                                                           \
        pc += (length);                                                                                            \
        KORVAN_DISPATCH();                                                                                         \
    } while (false)

    // Empty code goes straight to `end` here, since entry 0 is then the one past the last
    // instruction.
    KORVAN_DISPATCH();

nop:
    KORVAN_NEXT(1);
b_not:
    KORVAN_NEED(pb, 1, ValueType::Bool);
    B[pb] = B[pb] ? 0 : 1;
    KORVAN_NEXT(1);
b_and:
    KORVAN_NEED(pb, 2, ValueType::Bool);
    // The two-operand handlers share this form: the result replaces the lower operand and the
    // pointer then drops by one. The lower slot holds the left operand, which was pushed first.
    B[pb - 1] = (B[pb - 1] && B[pb]) ? 1 : 0;
    --pb;
    KORVAN_NEXT(1);
b_or:
    KORVAN_NEED(pb, 2, ValueType::Bool);
    B[pb - 1] = (B[pb - 1] || B[pb]) ? 1 : 0;
    --pb;
    KORVAN_NEXT(1);
b_xor:
    KORVAN_NEED(pb, 2, ValueType::Bool);
    // Both sides are reduced to true or false before they are compared, so any nonzero byte counts
    // as true.
    B[pb - 1] = (B[pb - 1] != 0) != (B[pb] != 0) ? 1 : 0;
    --pb;
    KORVAN_NEXT(1);
b_eq:
    KORVAN_NEED(pb, 2, ValueType::Bool);
    B[pb - 1] = (B[pb - 1] != 0) == (B[pb] != 0) ? 1 : 0;
    --pb;
    KORVAN_NEXT(1);
i_mul:
    KORVAN_NEED(pi, 2, ValueType::Int);
    I[pi - 1] = WrapMul(I[pi - 1], I[pi]);
    --pi;
    KORVAN_NEXT(1);
i_div:
    KORVAN_NEED(pi, 2, ValueType::Int);
    // The lower value is the dividend: pushing 7 and then 2 gives 3, and a zero on top gives 0.
    I[pi - 1] = SafeDiv(I[pi - 1], I[pi]);
    --pi;
    KORVAN_NEXT(1);
i_add:
    KORVAN_NEED(pi, 2, ValueType::Int);
    I[pi - 1] = WrapAdd(I[pi - 1], I[pi]);
    --pi;
    KORVAN_NEXT(1);
i_sub:
    KORVAN_NEED(pi, 2, ValueType::Int);
    I[pi - 1] = WrapSub(I[pi - 1], I[pi]);
    --pi;
    KORVAN_NEXT(1);
i_neg:
    KORVAN_NEED(pi, 1, ValueType::Int);
    // Subtracting from 0 with wrapping keeps the lowest int defined; it negates to itself.
    I[pi] = WrapSub(0, I[pi]);
    KORVAN_NEXT(1);
f_mul:
    KORVAN_NEED(pf, 2, ValueType::Float);
    F[pf - 1] = F[pf - 1] * F[pf];
    --pf;
    KORVAN_NEXT(1);
f_div:
    KORVAN_NEED(pf, 2, ValueType::Float);
    // There is no special case for zero as in SafeDiv: IEEE 754 division gives an infinity or NaN.
    F[pf - 1] = F[pf - 1] / F[pf];
    --pf;
    KORVAN_NEXT(1);
f_add:
    KORVAN_NEED(pf, 2, ValueType::Float);
    F[pf - 1] = F[pf - 1] + F[pf];
    --pf;
    KORVAN_NEXT(1);
f_sub:
    KORVAN_NEED(pf, 2, ValueType::Float);
    F[pf - 1] = F[pf - 1] - F[pf];
    --pf;
    KORVAN_NEXT(1);
f_neg:
    KORVAN_NEED(pf, 1, ValueType::Float);
    F[pf] = -F[pf];
    KORVAN_NEXT(1);
i_eq:
    KORVAN_NEED(pi, 2, ValueType::Int);
    // Comparisons take from one stack and push on another, so both are checked before either
    // changes.
    KORVAN_ROOM(pb, ValueType::Bool);
    // With 3 pushed before 5, I[pi - 1] is 3 and I[pi] is 5; both leave the int stack and one bool
    // is added.
    B[pb + 1] = I[pi - 1] == I[pi] ? 1 : 0;
    ++pb;
    pi -= 2;
    KORVAN_NEXT(1);
i_lt:
    KORVAN_NEED(pi, 2, ValueType::Int);
    KORVAN_ROOM(pb, ValueType::Bool);
    B[pb + 1] = I[pi - 1] < I[pi] ? 1 : 0;
    ++pb;
    pi -= 2;
    KORVAN_NEXT(1);
i_gt:
    KORVAN_NEED(pi, 2, ValueType::Int);
    KORVAN_ROOM(pb, ValueType::Bool);
    B[pb + 1] = I[pi - 1] > I[pi] ? 1 : 0;
    ++pb;
    pi -= 2;
    KORVAN_NEXT(1);
f_eq:
    KORVAN_NEED(pf, 2, ValueType::Float);
    KORVAN_ROOM(pb, ValueType::Bool);
    // An exact comparison with no tolerance; a NaN on either side makes each of the three float
    // comparisons false.
    B[pb + 1] = F[pf - 1] == F[pf] ? 1 : 0;
    ++pb;
    pf -= 2;
    KORVAN_NEXT(1);
f_lt:
    KORVAN_NEED(pf, 2, ValueType::Float);
    KORVAN_ROOM(pb, ValueType::Bool);
    B[pb + 1] = F[pf - 1] < F[pf] ? 1 : 0;
    ++pb;
    pf -= 2;
    KORVAN_NEXT(1);
f_gt:
    KORVAN_NEED(pf, 2, ValueType::Float);
    KORVAN_ROOM(pb, ValueType::Bool);
    B[pb + 1] = F[pf - 1] > F[pf] ? 1 : 0;
    ++pb;
    pf -= 2;
    KORVAN_NEXT(1);
b_true:
    KORVAN_ROOM(pb, ValueType::Bool);
    B[++pb] = 1;
    KORVAN_NEXT(1);
b_false:
    KORVAN_ROOM(pb, ValueType::Bool);
    B[++pb] = 0;
    KORVAN_NEXT(1);
i_u8:
    KORVAN_ROOM(pi, ValueType::Int);
    // The operand byte is unsigned, so this pushes 0 to 255; other ints come from the constants.
    I[++pi] = KORVAN_ARG();
    KORVAN_NEXT(2);
i_const:
    KORVAN_ROOM(pi, ValueType::Int);
    // Neither consts nor the index is tested here; the handler leans on the validation done before
    // the run.
    I[++pi] = consts->i[KORVAN_ARG()];
    KORVAN_NEXT(2);
f_const:
    KORVAN_ROOM(pf, ValueType::Float);
    F[++pf] = consts->f[KORVAN_ARG()];
    KORVAN_NEXT(2);
call:
    {
        // The callee is held here, since a callback may change the table; the hold
        // ends before the next instruction is fetched (a computed jump out of the
        // block would not end it).
        const std::shared_ptr<Function> callee = (*funcs)[KORVAN_ARG()];
        // The callee pops its arguments through the machine's own pointers, so these must be
        // current before the call.
        KORVAN_SAVE();
        Invoke(*callee, &callee);
        // The callee may have taken arguments and left results, so the old pointers no longer
        // hold. The local storage is fetched again as well, since Invoke exchanged and restored
        // the locals.
        KORVAN_RELOAD();
    }
    KORVAN_NEXT(2);
if_:
    KORVAN_NEED(pb, 1, ValueType::Bool);
    // The condition is popped on both paths; true falls through into the body.
    if (B[pb--] != 0) {
        KORVAN_NEXT(2);
    }
    // The target is counted from the IF itself: at pc 10 with operand 4 a false condition goes to
    // 17, while a true one continues at 12.
    KORVAN_JUMP(static_cast<int64_t>(pc) + KORVAN_ARG() + 3);
    KORVAN_DISPATCH();
else_:
    // Unconditional, with the same distance rule as IF; it touches no stack.
    KORVAN_JUMP(static_cast<int64_t>(pc) + KORVAN_ARG() + 3);
    KORVAN_DISPATCH();
continue_:
    // Goes backward, so no limit at the end of the code is needed: at pc 30 with operand 10 the
    // next instruction is at 30 - 15 = 15. Each round still passes the budget test in the
    // dispatch, which is what ends an endless loop.
    pc -= KORVAN_ARG() + 5;
    KORVAN_DISPATCH();
long_if:
    KORVAN_NEED(pb, 1, ValueType::Bool);
    if (B[pb--] != 0) {
        KORVAN_NEXT(3);
    }
    // The distance starts after this three-byte instruction and may be negative: at pc 40 with
    // offset -16 the target is 27.
    KORVAN_JUMP(static_cast<int64_t>(pc) + 3 + KORVAN_ARG2());
    KORVAN_DISPATCH();
long_jump:
    // Works in both directions, so it can close a loop as well as skip code.
    KORVAN_JUMP(static_cast<int64_t>(pc) + 3 + KORVAN_ARG2());
    KORVAN_DISPATCH();
b_load:
    KORVAN_ROOM(pb, ValueType::Bool);
    // Any nonzero byte is turned into 1, so the stack keeps to 0 and 1 whatever the local held.
    B[++pb] = LB[KORVAN_ARG()] != 0 ? 1 : 0;
    KORVAN_NEXT(2);
i_load:
    KORVAN_ROOM(pi, ValueType::Int);
    // LI is null when the machine has no locals; as with constants, the handler relies on the
    // validation for the slot to exist.
    I[++pi] = LI[KORVAN_ARG()];
    KORVAN_NEXT(2);
f_load:
    KORVAN_ROOM(pf, ValueType::Float);
    F[++pf] = LF[KORVAN_ARG()];
    KORVAN_NEXT(2);
b_store:
    KORVAN_NEED(pb, 1, ValueType::Bool);
    LB[KORVAN_ARG()] = B[pb--] != 0 ? 1 : 0;
    KORVAN_NEXT(2);
i_store:
    KORVAN_NEED(pi, 1, ValueType::Int);
    // Storing also pops: to keep the value on the stack, code has to duplicate it first.
    LI[KORVAN_ARG()] = I[pi--];
    KORVAN_NEXT(2);
f_store:
    KORVAN_NEED(pf, 1, ValueType::Float);
    LF[KORVAN_ARG()] = F[pf--];
    KORVAN_NEXT(2);
b_pop:
    KORVAN_NEED(pb, 1, ValueType::Bool);
    // Lowering the pointer is enough for plain values; nothing has to be released as with strings
    // or containers.
    --pb;
    KORVAN_NEXT(1);
i_pop:
    KORVAN_NEED(pi, 1, ValueType::Int);
    --pi;
    KORVAN_NEXT(1);
f_pop:
    KORVAN_NEED(pf, 1, ValueType::Float);
    --pf;
    KORVAN_NEXT(1);
b_dup:
    KORVAN_NEED(pb, 1, ValueType::Bool);
    // Needs a value to copy as well as room for the copy, hence the two checks.
    KORVAN_ROOM(pb, ValueType::Bool);
    B[pb + 1] = B[pb];
    ++pb;
    KORVAN_NEXT(1);
i_dup:
    KORVAN_NEED(pi, 1, ValueType::Int);
    KORVAN_ROOM(pi, ValueType::Int);
    I[pi + 1] = I[pi];
    ++pi;
    KORVAN_NEXT(1);
f_dup:
    KORVAN_NEED(pf, 1, ValueType::Float);
    KORVAN_ROOM(pf, ValueType::Float);
    F[pf + 1] = F[pf];
    ++pf;
    KORVAN_NEXT(1);
// The pairs. On entry the first of the two has been counted.
#define KORVAN_PAIR_OR_FIRST(fails)                                                                                \
    do {                                                                                                           \
        if (count == INSTRUCTION_BUDGET || (fails)) {                                                              \
            goto* table[code[pc]];                                                                                 \
        }                                                                                                          \
        ++count;                                                                                                   \
    } while (false)
i_load_i_load:
    // Needs two free slots. With pi at STACK_SIZE - 2 there is only one, so the first load runs
    // alone and the second then raises the overflow.
    KORVAN_PAIR_OR_FIRST(pi >= STACK_SIZE - 2);
    I[pi + 1] = LI[code[pc + 1]];
    // The second instruction begins at pc + 2, which puts its operand at pc + 3.
    I[pi + 2] = LI[code[pc + 3]];
    pi += 2;
    KORVAN_NEXT(4);
i_load_i_u8:
    KORVAN_PAIR_OR_FIRST(pi >= STACK_SIZE - 2);
    I[pi + 1] = LI[code[pc + 1]];
    I[pi + 2] = code[pc + 3];
    pi += 2;
    KORVAN_NEXT(4);
i_u8_i_add:
    // The literal needs a free slot and the addition needs a value beneath it, so both are tested
    // at once although the depth does not change in the end.
    KORVAN_PAIR_OR_FIRST(pi < 0 || pi >= STACK_SIZE - 1);
    // The literal is written above the top just as the single instruction would do; pi is not
    // raised, since the addition would lower it again. With 7 on top and a literal of 5, the top
    // becomes 12.
    I[pi + 1] = code[pc + 1];
    I[pi] = WrapAdd(I[pi], I[pi + 1]);
    KORVAN_NEXT(3);
i_u8_i_sub:
    KORVAN_PAIR_OR_FIRST(pi < 0 || pi >= STACK_SIZE - 1);
    I[pi + 1] = code[pc + 1];
    // The literal is the right-hand operand: 7 on top with a literal of 5 gives 2.
    I[pi] = WrapSub(I[pi], I[pi + 1]);
    KORVAN_NEXT(3);
i_u8_i_mul:
    KORVAN_PAIR_OR_FIRST(pi < 0 || pi >= STACK_SIZE - 1);
    I[pi + 1] = code[pc + 1];
    I[pi] = WrapMul(I[pi], I[pi + 1]);
    KORVAN_NEXT(3);
i_add_i_store:
    // pi < 1 means fewer than two ints. The plain addition then runs and raises the underflow.
    KORVAN_PAIR_OR_FIRST(pi < 1);
    I[pi - 1] = WrapAdd(I[pi - 1], I[pi]);
    // The opcode of the store is at pc + 1 and its slot number at pc + 2. The sum goes straight to
    // the local, so both operands leave the stack.
    LI[code[pc + 2]] = I[pi - 1];
    pi -= 2;
    KORVAN_NEXT(3);
i_sub_i_store:
    KORVAN_PAIR_OR_FIRST(pi < 1);
    I[pi - 1] = WrapSub(I[pi - 1], I[pi]);
    LI[code[pc + 2]] = I[pi - 1];
    pi -= 2;
    KORVAN_NEXT(3);
i_mul_i_store:
    KORVAN_PAIR_OR_FIRST(pi < 1);
    I[pi - 1] = WrapMul(I[pi - 1], I[pi]);
    LI[code[pc + 2]] = I[pi - 1];
    pi -= 2;
    KORVAN_NEXT(3);
// A comparison and the IF after it (at pc + 1, its operand at pc + 2).
#define KORVAN_COMPARE_IF(compare)                                                                                 \
    do {                                                                                                           \
        KORVAN_PAIR_OR_FIRST(pi < 1 || pb >= STACK_SIZE - 1);                                                      \
        const bool condition = I[pi - 1] compare I[pi];                                                            \
        B[pb + 1] = condition ? 1 : 0;                                                                             \
        pi -= 2;                                                                                                   \
        if (condition) {                                                                                           \
            KORVAN_NEXT(3);                                                                                        \
        }                                                                                                          \
        KORVAN_JUMP(static_cast<int64_t>(pc) + 1 + code[pc + 2] + 3);                                                     \
        KORVAN_DISPATCH();                                                                                         \
    } while (false)
// Room on the bool stack is required although the result is consumed at once, because the separate
// comparison would need it too. pb stays as it was, and a false result jumps by the distance rule
// of IF, counted from pc + 1.
i_eq_if:
    KORVAN_COMPARE_IF(==);
i_lt_if:
    KORVAN_COMPARE_IF(<);
i_gt_if:
    KORVAN_COMPARE_IF(>);
#undef KORVAN_COMPARE_IF
#undef KORVAN_PAIR_OR_FIRST

// The shared route for instructions without a handler here. They work on the machine's own
// pointers, so these are saved before and reloaded after; conversions such as V_TO_I change the
// stacks that this run holds.
reference:
    KORVAN_SAVE();
    // The return value is the instruction's length, which carries pc to the next one.
    pc += static_cast<size_t>(ExecuteReferenceOp(static_cast<Op>(code[pc]), code + pc, consts));
    KORVAN_RELOAD();
    KORVAN_DISPATCH();

spent:
    // The budget is an error only if code remains. A run whose last permitted instruction is also
    // its final one ends normally.
    if (pc < size) {
        StopRun(*this, RunStop::Budget, ValueType::Void, pb, pi, pf, count);
    }
    goto finished;
end:
    // The dispatch counted the jump to `end` like an instruction, so that one is taken off again.
    --count; // the end is no instruction
finished:
    // RETURN comes here directly; having been a real instruction, it stays in the count.
    KORVAN_SAVE();
    instructionCount += static_cast<uint64_t>(count);

#undef KORVAN_NEXT
#undef KORVAN_DISPATCH
#undef KORVAN_JUMP
#undef KORVAN_ARG2
#undef KORVAN_ARG
#undef KORVAN_ROOM
#undef KORVAN_NEED
#undef KORVAN_SAVE
#undef KORVAN_RELOAD
}

// Carries out one instruction on the machine's own stacks and returns its length in bytes: 2 for
// those with an operand, else 1. `at` points to the opcode, so at[1] is the operand. Run must have
// saved its pointers before the call and has to reload them afterwards.
int VM::ExecuteReferenceOp(Op current, const uint8_t* at, const ValueSet* consts)
{
    auto& i = stack.i;
    auto& s = stack.s;
    auto& o = stack.o;
    auto& a = stack.a;
    auto& v = stack.v;

    // These check depth without popping, for instructions that read their operands in place.
    auto needI = [&](int n) { if (spi + 1 < n) Underflow(ValueType::Int); };
    auto needS = [&](int n) { if (sps + 1 < n) Underflow(ValueType::String); };
    auto needO = [&](int n) { if (spo + 1 < n) Underflow(ValueType::Object); };
    auto needA = [&](int n) { if (spa + 1 < n) Underflow(ValueType::Array); };
    auto needV = [&](int n) { if (spv + 1 < n) Underflow(ValueType::Var); };
    // The top object, which must not be null. It is a reference into the stack, so it has to be
    // used before the object is popped; the two lambdas after it work alike. The caller checks the
    // depth first.
    auto object = [&](Op op) -> const Object& {
        if (!o[static_cast<size_t>(spo)]) {
            NullOperand("object", op);
        }
        return o[static_cast<size_t>(spo)];
    };
    auto array = [&](Op op) -> const Array& {
        if (!a[static_cast<size_t>(spa)]) {
            NullOperand("array", op);
        }
        return a[static_cast<size_t>(spa)];
    };
    auto key = [&](Op op) -> const std::u16string& {
        if (!s[static_cast<size_t>(sps)]) {
            NullOperand("string", op);
        }
        return *s[static_cast<size_t>(sps)];
    };

    switch (current) {
    case Op::S_ADD: {
        needS(2);
        // Built before the slots change, as it reads both of them. The lower string comes first in
        // the result.
        String joined = Concat(s[sps - 1], s[sps]);
        s[sps--] = nullptr;
        s[sps] = std::move(joined);
        break;
    }
    case Op::S_EQ: {
        needS(2);
        const bool equal = StringEquals(s[sps - 1], s[sps]);
        // Both slots are cleared by hand, because lowering the pointer alone would keep the
        // strings in use.
        s[sps--] = nullptr;
        s[sps--] = nullptr;
        StackPush(equal);
        break;
    }
    case Op::S_LEN: {
        needS(1);
        const String text = PopString();
        // A null string has length 0 here, whereas A_LEN raises on a null array. The cast selects
        // the int overload of StackPush.
        StackPush(static_cast<int32_t>(text ? text->size() : 0));
        break;
    }
    case Op::S_SUB: {
        needI(2);
        needS(1);
        // The start was pushed before the count, so the count is on top.
        const int32_t start = i[spi - 1];
        const int32_t taken = i[spi];
        spi -= 2;
        // The result replaces the text in its slot, so the string stack keeps its depth; a null
        // text gives an empty string.
        s[sps] = Substring(s[sps], start, taken);
        break;
    }
    case Op::S_TOLOWER:
    case Op::S_TOUPPER: {
        needS(1);
        const std::u16string& text = key(current);
        // `text` refers to the string in this very slot, so the new string is completed before the
        // slot is overwritten.
        s[sps] = MakeString(current == Op::S_TOLOWER ? Unicode::ToLower(text) : Unicode::ToUpper(text));
        break;
    }
    case Op::S_STARTSWITH:
    case Op::S_ENDSWITH: {
        needS(2);
        if (!s[sps - 1] || !s[sps]) {
            NullOperand("string", current);
        }
        // The views point into the strings still held by the stack, so the slots are cleared after
        // the test. The text lies below the affix.
        const std::u16string_view text = *s[sps - 1];
        const std::u16string_view affix = *s[sps];
        const bool result = current == Op::S_STARTSWITH ? text.starts_with(affix) : text.ends_with(affix);
        s[sps--] = nullptr;
        s[sps--] = nullptr;
        StackPush(result);
        break;
    }
    case Op::V_NULL:
        StackPush(Var());
        break;
    case Op::S_CONST: {
        // The constant set keeps its own entry, so the same constant can be pushed any number of
        // times.
        StackPush(consts->s[at[1]]);
        return 2;
    }
    case Op::S_LOAD:
        StackPush(locals->s[at[1]]);
        return 2;
    case Op::O_LOAD:
        StackPush(locals->o[at[1]]);
        return 2;
    case Op::A_LOAD:
        StackPush(locals->a[at[1]]);
        return 2;
    case Op::V_LOAD:
        StackPush(locals->v[at[1]]);
        return 2;
    case Op::S_STORE: {
        auto& slot = locals->s[at[1]];
        // Replaces what the local held before; the stack slot gives its value up.
        slot = PopString();
        return 2;
    }
    case Op::O_STORE: {
        auto& slot = locals->o[at[1]];
        slot = PopObject();
        return 2;
    }
    case Op::A_STORE: {
        auto& slot = locals->a[at[1]];
        slot = PopArray();
        return 2;
    }
    case Op::V_STORE: {
        auto& slot = locals->v[at[1]];
        slot = PopVar();
        return 2;
    }
    case Op::S_POP: StackPop(ValueType::String); break;
    case Op::O_POP: StackPop(ValueType::Object); break;
    case Op::A_POP: StackPop(ValueType::Array); break;
    case Op::V_POP: StackPop(ValueType::Var); break;
    case Op::S_DUP:
        needS(1);
        // The overload takes its argument by value, so the copy is made before the push changes
        // the stack.
        StackPush(s[sps]);
        break;
    case Op::O_DUP:
        needO(1);
        StackPush(o[spo]);
        break;
    case Op::A_DUP:
        needA(1);
        StackPush(a[spa]);
        break;
    case Op::V_DUP:
        needV(1);
        StackPush(v[spv]);
        break;
    case Op::B_TO_V: StackPush(Var(PopBool())); break;
    case Op::I_TO_V: StackPush(Var(PopInt())); break;
    case Op::F_TO_V: StackPush(Var(PopFloat())); break;
    case Op::S_TO_V: StackPush(Var(PopString())); break;
    case Op::O_TO_V: StackPush(Var(PopObject())); break;
    case Op::A_TO_V: StackPush(Var(PopArray())); break;
    // Each conversion pops from one stack and pushes on that of the target type; the result type
    // of the Var method picks the StackPush overload.
    case Op::V_TO_B: StackPush(PopVar().ToBool()); break;
    case Op::V_TO_I: StackPush(PopVar().ToInt()); break;
    case Op::V_TO_F: StackPush(PopVar().ToFloat()); break;
    case Op::V_TO_S: StackPush(PopVar().ToString()); break;
    case Op::V_TO_O: StackPush(PopVar().ToObject()); break;
    case Op::V_TO_A: StackPush(PopVar().ToArray()); break;
    case Op::O_NEW: {
        const int n = at[1];
        needS(n);
        needV(n);
        auto made = std::make_shared<ObjectMap>();
        // Keys and values lie on separate stacks in the same order, so the k-th key goes with the
        // k-th value: keys "a", "b" and values 1, 2 give a = 1 and b = 2. With n = 0 the object is
        // empty.
        const int firstKey = sps - n + 1;
        const int firstValue = spv - n + 1;
        for (int k = 0; k < n; ++k) {
            const String& name = s[static_cast<size_t>(firstKey + k)];
            if (!name) {
                NullOperand("string", current);
            }
            // A false result means the key is in the object already; it is an error, not a
            // replacement.
            if (!made->Add(*name, std::move(v[static_cast<size_t>(firstValue + k)]))) {
                throw ScriptError("Repeated key '" + Unicode::ToUtf8(*name) + "' in a new object.");
            }
        }
        // The slots are released after the whole object has been built, since the loop above reads
        // the keys in place.
        for (int k = 0; k < n; ++k) {
            s[static_cast<size_t>(sps--)] = nullptr;
            v[static_cast<size_t>(spv--)] = Var();
        }
        StackPush(Object(std::move(made)));
        return 2;
    }
    case Op::O_GET: {
        needO(1);
        needS(1);
        // Fetched before the pops, since object() and key() read the tops of the stacks and
        // popping may release the object.
        Var value = object(current)->Get(key(current));
        PopObject();
        PopString();
        StackPush(std::move(value));
        break;
    }
    case Op::O_SET: {
        needO(1);
        needS(1);
        needV(1);
        // The value comes off its own stack, so the object and key are still on top of theirs when
        // they are read.
        object(current)->Set(key(current), PopVar());
        PopObject();
        PopString();
        break;
    }
    case Op::O_HAS: {
        needO(1);
        needS(1);
        const bool present = object(current)->Has(key(current));
        PopObject();
        PopString();
        StackPush(present);
        break;
    }
    case Op::O_DEL: {
        needO(1);
        needS(1);
        object(current)->Remove(key(current));
        PopObject();
        PopString();
        break;
    }
    case Op::O_KEYS: {
        needO(1);
        auto keys = std::make_shared<std::vector<Var>>();
        // The keys become vars in a new array, in the order in which Entries gives them.
        for (const auto& entry : object(current)->Entries()) {
            keys->emplace_back(MakeString(entry.first));
        }
        PopObject();
        StackPush(Array(std::move(keys)));
        break;
    }
    case Op::A_NEW: {
        const int n = at[1];
        needV(n);
        auto made = std::make_shared<std::vector<Var>>();
        made->reserve(static_cast<size_t>(n));
        // The deepest of the n values becomes element 0, so the array keeps the order in which
        // they were pushed.
        const int first = spv - n + 1;
        for (int k = 0; k < n; ++k) {
            made->push_back(std::move(v[static_cast<size_t>(first + k)]));
            v[static_cast<size_t>(first + k)] = Var();
        }
        spv -= n;
        StackPush(Array(std::move(made)));
        return 2;
    }
    case Op::A_LEN: {
        needA(1);
        const auto length = static_cast<int32_t>(array(current)->size());
        PopArray();
        StackPush(length);
        break;
    }
    case Op::A_GET: {
        needA(1);
        needI(1);
        const auto& items = *array(current);
        const int32_t index = i[spi];
        // Stays a default Var when the index is negative or past the end: reading outside the
        // array is no error.
        Var value;
        if (index >= 0 && static_cast<size_t>(index) < items.size()) {
            // Copied out before PopArray, which may release the array that `items` refers to.
            value = items[static_cast<size_t>(index)];
        }
        PopArray();
        --spi;
        StackPush(std::move(value));
        break;
    }
    case Op::A_SET: {
        needA(1);
        needI(1);
        needV(1);
        auto& items = *array(current);
        const int32_t index = i[spi];
        Var value = PopVar();
        // A negative index changes nothing, but the operands are still consumed.
        if (index >= 0) {
            if (static_cast<size_t>(index) >= items.size()) {
                // Tested before the resize, so a huge index raises instead of claiming memory. The
                // highest index allowed is MAX_ARRAY_LENGTH - 1.
                if (static_cast<size_t>(index) >= MAX_ARRAY_LENGTH) {
                    ArrayTooLong();
                }
                // Writing past the end extends the array: with 2 elements, index 5 makes it 6 long
                // and leaves elements 2 to 4 as default vars.
                items.resize(static_cast<size_t>(index) + 1);
            }
            items[static_cast<size_t>(index)] = std::move(value);
        }
        PopArray();
        --spi;
        break;
    }
    case Op::A_PUSH_V: {
        needA(1);
        needV(1);
        auto& items = *array(current);
        // Checked before the value is popped, so the operands are still in place when it raises.
        if (items.size() >= MAX_ARRAY_LENGTH) {
            ArrayTooLong();
        }
        items.push_back(PopVar());
        PopArray();
        break;
    }
    case Op::A_POP_V: {
        needA(1);
        auto& items = *array(current);
        // An empty array yields a default Var instead of an error.
        Var value;
        if (!items.empty()) {
            value = std::move(items.back());
            items.pop_back();
        }
        PopArray();
        StackPush(std::move(value));
        break;
    }
    case Op::A_SLICE: {
        needA(1);
        needI(2);
        const auto& items = *array(current);
        const int32_t start = i[spi - 1];
        const int32_t taken = i[spi];
        CheckRange(start, taken, items.size(), current);
        // A new array with copies of the chosen elements; the source is unchanged. Start 1 and
        // count 2 on [a, b, c, d] give [b, c].
        auto slice = std::make_shared<std::vector<Var>>(items.begin() + start, items.begin() + start + taken);
        spi -= 2;
        // Takes the source's place on the stack, once nothing reads `items` any more.
        a[static_cast<size_t>(spa)] = std::move(slice);
        break;
    }
    case Op::A_REMOVE_AT: {
        needA(1);
        needI(2);
        auto& items = *array(current);
        const int32_t start = i[spi - 1];
        const int32_t taken = i[spi];
        CheckRange(start, taken, items.size(), current);
        // Changes the array in place, so other holders of it see the shorter array. Nothing is
        // pushed.
        items.erase(items.begin() + start, items.begin() + start + taken);
        spi -= 2;
        PopArray();
        break;
    }
    case Op::A_INSERT_AT: {
        needA(2);
        needI(1);
        // The inserted array is on top and the target below it. Both are held here for the rest of
        // the case.
        const Array inserted = a[static_cast<size_t>(spa)];
        const Array target = a[static_cast<size_t>(spa - 1)];
        if (!inserted || !target) {
            NullOperand("array", current);
        }
        const int32_t index = i[spi];
        // An index equal to the size is allowed and appends.
        if (index < 0 || static_cast<size_t>(index) > target->size()) {
            throw ScriptError("A_INSERT_AT: index " + std::to_string(index) + " lies outside an array of "
                + std::to_string(target->size()) + " elements.");
        }
        if (target->size() + inserted->size() > MAX_ARRAY_LENGTH) {
            ArrayTooLong();
        }
        const std::vector<Var> items = *inserted; // a copy, in case both are the same array
        target->insert(target->begin() + index, items.begin(), items.end());
        PopArray();
        PopArray();
        --spi;
        break;
    }
    case Op::V_TO_JSON: {
        needV(1);
        // Written while the var is still on the stack; it is popped once the text exists.
        String text = MakeString(JsonText::Write(v[static_cast<size_t>(spv)]));
        PopVar();
        StackPush(std::move(text));
        break;
    }
    case Op::S_PARSE_JSON: {
        needS(1);
        const String text = PopString();
        // A null string gives a default Var without going through the parser.
        StackPush(text ? JsonText::Read(*text) : Var());
        break;
    }
    default:
        // An opcode without a case here has no effect and counts as one byte.
        break;
    }
    return 1;
}

} // namespace korvan::script
