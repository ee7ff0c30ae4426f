#include "script/VM.h"

#include "script/Function.h"
#include "script/JsonText.h"
#include "script/ObjectMap.h"
#include "script/Op.h"
#include "script/ScriptError.h"
#include "script/Unicode.h"

#include <algorithm>
#include <limits>

namespace korvan::script {

namespace {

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

[[noreturn]] void NullOperand(const char* what, Op op)
{
    throw ScriptError(std::string("Null ") + what + " used with " + OpName(op) + ".");
}

[[noreturn]] void ArrayTooLong()
{
    throw ScriptError("Array longer than the limit of " + std::to_string(VM::MAX_ARRAY_LENGTH) + " elements.");
}

bool HasLocals(const TypeCounts& counts)
{
    return std::any_of(counts.begin(), counts.end(), [](int32_t count) { return count > 0; });
}

std::unique_ptr<ValueSet> MakeLocals(const TypeCounts& counts)
{
    return HasLocals(counts) ? std::make_unique<ValueSet>(counts) : nullptr;
}

int32_t WrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t WrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int32_t WrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

int32_t SafeDiv(int32_t a, int32_t b)
{
    if (b == 0) {
        return 0;
    }
    if (a == std::numeric_limits<int32_t>::min() && b == -1) {
        return a;
    }
    return a / b;
}

bool StringEquals(const String& a, const String& b)
{
    if (!a || !b) {
        return !a && !b;
    }
    return a == b || *a == *b;
}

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
    if (aEmpty && bEmpty) {
        return MakeString(std::u16string());
    }
    std::u16string joined;
    joined.reserve(a->size() + b->size());
    joined.append(*a).append(*b);
    return MakeString(std::move(joined));
}

String Substring(const String& text, int32_t start, int32_t count)
{
    if (!text) {
        return MakeString(std::u16string());
    }
    const auto length = static_cast<int64_t>(text->size());
    int64_t from = start;
    int64_t taken = count;
    if (from >= length || taken <= 0) {
        return MakeString(std::u16string());
    }
    if (from < 0) {
        from = std::max<int64_t>(0, length + from);
    }
    taken = std::min(taken, length - from);
    return MakeString(text->substr(static_cast<size_t>(from), static_cast<size_t>(taken)));
}

// Checks that [start, start + count) lies inside an array of `size` elements.
void CheckRange(int32_t start, int32_t count, size_t size, Op op)
{
    if (start < 0 || count < 0 || static_cast<int64_t>(start) + count > static_cast<int64_t>(size)) {
        throw ScriptError(std::string(OpName(op)) + ": range " + std::to_string(start) + ", "
            + std::to_string(count) + " lies outside an array of " + std::to_string(size) + " elements.");
    }
}

} // namespace

VM::VM() : stack(STACK_COUNTS)
{
}

VM::VM(const TypeCounts& localCounts) : stack(STACK_COUNTS), locals(MakeLocals(localCounts))
{
}

void VM::StackPush(bool value)
{
    if (spb >= STACK_SIZE - 1) {
        Overflow(ValueType::Bool);
    }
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
    Var value = std::move(stack.v[spv]);
    stack.v[spv--] = Var();
    return value;
}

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

void VM::BindArguments(const Function& func)
{
    TypeCounts perType{};
    for (const ValueType type : func.arguments) {
        const auto t = static_cast<int>(type);
        if (t < 1 || t > VALUE_TYPE_SLOTS) {
            throw ScriptError("Function '" + func.name + "' has a parameter of type " + ValueTypeName(type) + ".");
        }
        ++perType[t - 1];
    }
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
        if (sp + 1 < count) {
            Underflow(type);
        }
        if (localValues.size() < static_cast<size_t>(count)) {
            throw ScriptError("Function '" + func.name + "' has fewer locals than parameters.");
        }
        const int first = sp - count + 1;
        for (int k = 0; k < count; ++k) {
            localValues[static_cast<size_t>(k)] = std::move(stackValues[static_cast<size_t>(first + k)]);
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

void VM::Call(Function& func)
{
    struct LocalsGuard {
        VM& vm;
        std::unique_ptr<ValueSet> saved;
        ~LocalsGuard() { vm.locals = std::move(saved); }
    } guard{*this, std::move(locals)};

    locals = MakeLocals(func.localCounts);
    BindArguments(func);
    if (func.execute) {
        func.execute(func, *this);
    } else if (!func.op) {
        throw ScriptError("Failed to invoke ZindleScrip function: " + func.name);
    } else {
        Execute(*func.op, func.consts.get(), func.functions.empty() ? nullptr : &func.functions);
    }
}

void VM::Execute(const std::vector<uint8_t>& op, const ValueSet* consts,
    const std::vector<std::shared_ptr<Function>>* funcs)
{
    const uint8_t* const code = op.data();
    const auto size = static_cast<int64_t>(op.size());
    int64_t pc = 0;
    int count = 0;

    auto& b = stack.b;
    auto& i = stack.i;
    auto& f = stack.f;
    auto& s = stack.s;
    auto& o = stack.o;
    auto& a = stack.a;
    auto& v = stack.v;

    auto needB = [&](int n) { if (spb + 1 < n) Underflow(ValueType::Bool); };
    auto needI = [&](int n) { if (spi + 1 < n) Underflow(ValueType::Int); };
    auto needF = [&](int n) { if (spf + 1 < n) Underflow(ValueType::Float); };
    auto needS = [&](int n) { if (sps + 1 < n) Underflow(ValueType::String); };
    auto needO = [&](int n) { if (spo + 1 < n) Underflow(ValueType::Object); };
    auto needA = [&](int n) { if (spa + 1 < n) Underflow(ValueType::Array); };
    auto needV = [&](int n) { if (spv + 1 < n) Underflow(ValueType::Var); };

    auto arg = [&]() -> uint8_t {
        if (pc + 1 >= size) {
            throw ScriptError(std::string("Truncated instruction ") + OpName(static_cast<Op>(code[pc])) + ".");
        }
        return code[pc + 1];
    };
    auto arg2 = [&]() -> int32_t {
        if (pc + 2 >= size) {
            throw ScriptError(std::string("Truncated instruction ") + OpName(static_cast<Op>(code[pc])) + ".");
        }
        return static_cast<int32_t>(code[pc + 1]) + 256 * static_cast<int32_t>(static_cast<int8_t>(code[pc + 2]));
    };
    auto jump = [&](int64_t target) {
        if (target < 0) {
            throw ScriptError("Jump to a negative position.");
        }
        pc = target;
    };
    auto local = [&](auto ValueSet::*member, uint8_t index) -> auto& {
        if (!locals || index >= (locals.get()->*member).size()) {
            throw ScriptError("Local index " + std::to_string(index) + " out of range.");
        }
        return (locals.get()->*member)[index];
    };
    auto object = [&](Op current) -> const Object& {
        if (!o[static_cast<size_t>(spo)]) {
            NullOperand("object", current);
        }
        return o[static_cast<size_t>(spo)];
    };
    auto array = [&](Op current) -> const Array& {
        if (!a[static_cast<size_t>(spa)]) {
            NullOperand("array", current);
        }
        return a[static_cast<size_t>(spa)];
    };
    auto key = [&](Op current) -> const std::u16string& {
        if (!s[static_cast<size_t>(sps)]) {
            NullOperand("string", current);
        }
        return *s[static_cast<size_t>(sps)];
    };

    while (pc < size) {
        if (count == INSTRUCTION_BUDGET) {
            throw ScriptError("script failed to halt");
        }
        ++count;
        ++instructionCount;
        const Op current = static_cast<Op>(code[pc]);
        switch (current) {
        case Op::B_NOT:
            needB(1);
            b[spb] = b[spb] ? 0 : 1;
            break;
        case Op::B_AND:
            needB(2);
            b[spb - 1] = (b[spb - 1] && b[spb]) ? 1 : 0;
            --spb;
            break;
        case Op::B_OR:
            needB(2);
            b[spb - 1] = (b[spb - 1] || b[spb]) ? 1 : 0;
            --spb;
            break;
        case Op::B_XOR:
        case Op::B_EQ: {
            needB(2);
            const bool differs = (b[spb - 1] != 0) != (b[spb] != 0);
            b[spb - 1] = (current == Op::B_XOR ? differs : !differs) ? 1 : 0;
            --spb;
            break;
        }
        case Op::I_MUL:
            needI(2);
            i[spi - 1] = WrapMul(i[spi - 1], i[spi]);
            --spi;
            break;
        case Op::I_DIV:
            needI(2);
            i[spi - 1] = SafeDiv(i[spi - 1], i[spi]);
            --spi;
            break;
        case Op::I_ADD:
            needI(2);
            i[spi - 1] = WrapAdd(i[spi - 1], i[spi]);
            --spi;
            break;
        case Op::I_SUB:
            needI(2);
            i[spi - 1] = WrapSub(i[spi - 1], i[spi]);
            --spi;
            break;
        case Op::I_NEG:
            needI(1);
            i[spi] = WrapSub(0, i[spi]);
            break;
        case Op::F_MUL:
            needF(2);
            f[spf - 1] = f[spf - 1] * f[spf];
            --spf;
            break;
        case Op::F_DIV:
            needF(2);
            f[spf - 1] = f[spf - 1] / f[spf];
            --spf;
            break;
        case Op::F_ADD:
            needF(2);
            f[spf - 1] = f[spf - 1] + f[spf];
            --spf;
            break;
        case Op::F_SUB:
            needF(2);
            f[spf - 1] = f[spf - 1] - f[spf];
            --spf;
            break;
        case Op::F_NEG:
            needF(1);
            f[spf] = -f[spf];
            break;
        case Op::S_ADD: {
            needS(2);
            String joined = Concat(s[sps - 1], s[sps]);
            s[sps--] = nullptr;
            s[sps] = std::move(joined);
            break;
        }
        case Op::I_EQ:
        case Op::I_LT:
        case Op::I_GT: {
            needI(2);
            const int32_t lhs = i[spi - 1];
            const int32_t rhs = i[spi];
            spi -= 2;
            StackPush(current == Op::I_EQ ? lhs == rhs : current == Op::I_LT ? lhs < rhs : lhs > rhs);
            break;
        }
        case Op::F_EQ:
        case Op::F_LT:
        case Op::F_GT: {
            needF(2);
            const float lhs = f[spf - 1];
            const float rhs = f[spf];
            spf -= 2;
            StackPush(current == Op::F_EQ ? lhs == rhs : current == Op::F_LT ? lhs < rhs : lhs > rhs);
            break;
        }
        case Op::S_EQ: {
            needS(2);
            const bool equal = StringEquals(s[sps - 1], s[sps]);
            s[sps--] = nullptr;
            s[sps--] = nullptr;
            StackPush(equal);
            break;
        }
        case Op::S_LEN: {
            needS(1);
            const String text = PopString();
            StackPush(static_cast<int32_t>(text ? text->size() : 0));
            break;
        }
        case Op::S_SUB: {
            needI(2);
            needS(1);
            const int32_t start = i[spi - 1];
            const int32_t taken = i[spi];
            spi -= 2;
            s[sps] = Substring(s[sps], start, taken);
            break;
        }
        case Op::S_TOLOWER:
        case Op::S_TOUPPER: {
            needS(1);
            const std::u16string& text = key(current);
            s[sps] = MakeString(current == Op::S_TOLOWER ? Unicode::ToLower(text) : Unicode::ToUpper(text));
            break;
        }
        case Op::S_STARTSWITH:
        case Op::S_ENDSWITH: {
            needS(2);
            if (!s[sps - 1] || !s[sps]) {
                NullOperand("string", current);
            }
            const std::u16string_view text = *s[sps - 1];
            const std::u16string_view affix = *s[sps];
            const bool result = current == Op::S_STARTSWITH ? text.starts_with(affix) : text.ends_with(affix);
            s[sps--] = nullptr;
            s[sps--] = nullptr;
            StackPush(result);
            break;
        }
        case Op::B_TRUE:
            StackPush(true);
            break;
        case Op::B_FALSE:
            StackPush(false);
            break;
        case Op::V_NULL:
            StackPush(Var());
            break;
        case Op::I_U8:
            StackPush(static_cast<int32_t>(arg()));
            pc += 2;
            continue;
        case Op::I_CONST: {
            const uint8_t index = arg();
            if (!consts || index >= consts->i.size()) {
                throw ScriptError("Int constant index " + std::to_string(index) + " out of range.");
            }
            StackPush(consts->i[index]);
            pc += 2;
            continue;
        }
        case Op::F_CONST: {
            const uint8_t index = arg();
            if (!consts || index >= consts->f.size()) {
                throw ScriptError("Float constant index " + std::to_string(index) + " out of range.");
            }
            StackPush(consts->f[index]);
            pc += 2;
            continue;
        }
        case Op::S_CONST: {
            const uint8_t index = arg();
            if (!consts || index >= consts->s.size()) {
                throw ScriptError("String constant index " + std::to_string(index) + " out of range.");
            }
            StackPush(consts->s[index]);
            pc += 2;
            continue;
        }
        case Op::CALL: {
            const uint8_t index = arg();
            if (!funcs || index >= funcs->size() || !(*funcs)[index]) {
                throw ScriptError("Callee index " + std::to_string(index) + " out of range.");
            }
            Call(*(*funcs)[index]);
            pc += 2;
            continue;
        }
        case Op::RETURN:
            return;
        case Op::IF: {
            const uint8_t distance = arg();
            needB(1);
            const bool condition = b[spb--] != 0;
            jump(condition ? pc + 2 : pc + distance + 3);
            continue;
        }
        case Op::ELSE:
            jump(pc + arg() + 3);
            continue;
        case Op::CONTINUE:
            jump(pc - arg() - 5);
            continue;
        case Op::LONG_IF: {
            const int32_t distance = arg2();
            needB(1);
            const bool condition = b[spb--] != 0;
            jump(condition ? pc + 3 : pc + 3 + distance);
            continue;
        }
        case Op::LONG_JUMP:
            jump(pc + 3 + arg2());
            continue;
        case Op::B_LOAD:
            StackPush(local(&ValueSet::b, arg()) != 0);
            pc += 2;
            continue;
        case Op::I_LOAD:
            StackPush(local(&ValueSet::i, arg()));
            pc += 2;
            continue;
        case Op::F_LOAD:
            StackPush(local(&ValueSet::f, arg()));
            pc += 2;
            continue;
        case Op::S_LOAD:
            StackPush(local(&ValueSet::s, arg()));
            pc += 2;
            continue;
        case Op::O_LOAD:
            StackPush(local(&ValueSet::o, arg()));
            pc += 2;
            continue;
        case Op::A_LOAD:
            StackPush(local(&ValueSet::a, arg()));
            pc += 2;
            continue;
        case Op::V_LOAD:
            StackPush(local(&ValueSet::v, arg()));
            pc += 2;
            continue;
        case Op::B_STORE: {
            auto& slot = local(&ValueSet::b, arg());
            slot = PopBool() ? 1 : 0;
            pc += 2;
            continue;
        }
        case Op::I_STORE: {
            auto& slot = local(&ValueSet::i, arg());
            slot = PopInt();
            pc += 2;
            continue;
        }
        case Op::F_STORE: {
            auto& slot = local(&ValueSet::f, arg());
            slot = PopFloat();
            pc += 2;
            continue;
        }
        case Op::S_STORE: {
            auto& slot = local(&ValueSet::s, arg());
            slot = PopString();
            pc += 2;
            continue;
        }
        case Op::O_STORE: {
            auto& slot = local(&ValueSet::o, arg());
            slot = PopObject();
            pc += 2;
            continue;
        }
        case Op::A_STORE: {
            auto& slot = local(&ValueSet::a, arg());
            slot = PopArray();
            pc += 2;
            continue;
        }
        case Op::V_STORE: {
            auto& slot = local(&ValueSet::v, arg());
            slot = PopVar();
            pc += 2;
            continue;
        }
        case Op::B_POP: StackPop(ValueType::Bool); break;
        case Op::I_POP: StackPop(ValueType::Int); break;
        case Op::F_POP: StackPop(ValueType::Float); break;
        case Op::S_POP: StackPop(ValueType::String); break;
        case Op::O_POP: StackPop(ValueType::Object); break;
        case Op::A_POP: StackPop(ValueType::Array); break;
        case Op::V_POP: StackPop(ValueType::Var); break;
        case Op::B_DUP:
            needB(1);
            StackPush(b[spb] != 0);
            break;
        case Op::I_DUP:
            needI(1);
            StackPush(i[spi]);
            break;
        case Op::F_DUP:
            needF(1);
            StackPush(f[spf]);
            break;
        case Op::S_DUP:
            needS(1);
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
        case Op::V_TO_B: StackPush(PopVar().ToBool()); break;
        case Op::V_TO_I: StackPush(PopVar().ToInt()); break;
        case Op::V_TO_F: StackPush(PopVar().ToFloat()); break;
        case Op::V_TO_S: StackPush(PopVar().ToString()); break;
        case Op::V_TO_O: StackPush(PopVar().ToObject()); break;
        case Op::V_TO_A: StackPush(PopVar().ToArray()); break;
        case Op::O_NEW: {
            const int n = arg();
            needS(n);
            needV(n);
            auto made = std::make_shared<ObjectMap>();
            const int firstKey = sps - n + 1;
            const int firstValue = spv - n + 1;
            for (int k = 0; k < n; ++k) {
                const String& name = s[static_cast<size_t>(firstKey + k)];
                if (!name) {
                    NullOperand("string", current);
                }
                if (!made->Add(*name, std::move(v[static_cast<size_t>(firstValue + k)]))) {
                    throw ScriptError("Repeated key '" + Unicode::ToUtf8(*name) + "' in a new object.");
                }
            }
            for (int k = 0; k < n; ++k) {
                s[static_cast<size_t>(sps--)] = nullptr;
                v[static_cast<size_t>(spv--)] = Var();
            }
            StackPush(Object(std::move(made)));
            pc += 2;
            continue;
        }
        case Op::O_GET: {
            needO(1);
            needS(1);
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
            for (const auto& entry : object(current)->Entries()) {
                keys->emplace_back(MakeString(entry.first));
            }
            PopObject();
            StackPush(Array(std::move(keys)));
            break;
        }
        case Op::A_NEW: {
            const int n = arg();
            needV(n);
            auto made = std::make_shared<std::vector<Var>>();
            made->reserve(static_cast<size_t>(n));
            const int first = spv - n + 1;
            for (int k = 0; k < n; ++k) {
                made->push_back(std::move(v[static_cast<size_t>(first + k)]));
                v[static_cast<size_t>(first + k)] = Var();
            }
            spv -= n;
            StackPush(Array(std::move(made)));
            pc += 2;
            continue;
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
            Var value;
            if (index >= 0 && static_cast<size_t>(index) < items.size()) {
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
            if (index >= 0) {
                if (static_cast<size_t>(index) >= items.size()) {
                    if (static_cast<size_t>(index) >= MAX_ARRAY_LENGTH) {
                        ArrayTooLong();
                    }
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
            auto slice = std::make_shared<std::vector<Var>>(items.begin() + start, items.begin() + start + taken);
            spi -= 2;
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
            items.erase(items.begin() + start, items.begin() + start + taken);
            spi -= 2;
            PopArray();
            break;
        }
        case Op::A_INSERT_AT: {
            needA(2);
            needI(1);
            const Array inserted = a[static_cast<size_t>(spa)];
            const Array target = a[static_cast<size_t>(spa - 1)];
            if (!inserted || !target) {
                NullOperand("array", current);
            }
            const int32_t index = i[spi];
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
            String text = MakeString(JsonText::Write(v[static_cast<size_t>(spv)]));
            PopVar();
            StackPush(std::move(text));
            break;
        }
        case Op::S_PARSE_JSON: {
            needS(1);
            const String text = PopString();
            StackPush(text ? JsonText::Read(*text) : Var());
            break;
        }
        default:
            // NOP and the values that name no instruction.
            break;
        }
        ++pc;
    }
}

} // namespace korvan::script
