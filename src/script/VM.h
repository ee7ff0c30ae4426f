#pragma once

#include "script/Op.h"
#include "script/ValueSet.h"
#include "script/ValueType.h"
#include "script/Var.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace korvan::script {

struct Function;

// The stack machine: one stack of 32 slots per value type, the locals of the running
// function and an instruction budget per run of a code array. Hosts exchange values
// with scripts through the typed pushes and pops. A machine is used by one thread and
// dropped after one evaluation; after an error its state is undefined.
class VM {
public:
    static constexpr int STACK_SIZE = 32;
    // Instructions one run of Execute may carry out.
    static constexpr int INSTRUCTION_BUDGET = 2001;
    // Longest array a script may make by growing one (by index, push or insert).
    static constexpr size_t MAX_ARRAY_LENGTH = size_t{1} << 20;

    ValueSet stack;
    std::unique_ptr<ValueSet> locals;
    int spb = -1;
    int spi = -1;
    int spf = -1;
    int sps = -1;
    int spo = -1;
    int spa = -1;
    int spv = -1;
    // Instructions carried out over the machine's life (all runs and calls).
    uint64_t instructionCount = 0;

    VM();
    explicit VM(const TypeCounts& localCounts);

    // Runs `op` on this machine's stacks and current locals. `consts` and `funcs`
    // may be null. The code is checked against them and the locals before its first
    // instruction runs (CodeValidator); code that could read past its end, outside a
    // table or jump before its start is refused as a whole. Code, constants and callee
    // tables must not change while a machine runs them.
    void Execute(const std::vector<uint8_t>& op, const ValueSet* consts,
        const std::vector<std::shared_ptr<Function>>* funcs);
    // Calls `func` with its arguments taken from the stacks; the result, if any,
    // stays on the stack of its type.
    void Call(Function& func);

    void StackPush(bool value);
    void StackPush(int32_t value);
    void StackPush(float value);
    void StackPush(String value);
    void StackPush(Object value);
    void StackPush(Array value);
    void StackPush(Var value);
    void StackPush(const char*) = delete;
    void StackPush(const char16_t*) = delete;

    bool PopBool();
    int32_t PopInt();
    float PopFloat();
    String PopString();
    Object PopObject();
    Array PopArray();
    Var PopVar();

    // Discards the top value of `type`; nothing for Void or any value outside Bool .. Var.
    void StackPop(ValueType type);

    template <typename T>
    static constexpr ValueType TypeOf()
    {
        if constexpr (std::is_same_v<T, bool>) {
            return ValueType::Bool;
        } else if constexpr (std::is_same_v<T, int32_t>) {
            return ValueType::Int;
        } else if constexpr (std::is_same_v<T, float>) {
            return ValueType::Float;
        } else if constexpr (std::is_same_v<T, String>) {
            return ValueType::String;
        } else if constexpr (std::is_same_v<T, Object>) {
            return ValueType::Object;
        } else if constexpr (std::is_same_v<T, Array>) {
            return ValueType::Array;
        } else if constexpr (std::is_same_v<T, Var>) {
            return ValueType::Var;
        } else {
            return ValueType::Void;
        }
    }

    // For Bool, Int, Float and String: pops the top value of `type` and converts it to
    // T (as the var conversions do). For every other type pops nothing and returns the
    // empty value of T.
    template <typename T>
    T StackPopAs(ValueType type)
    {
        if (type == TypeOf<T>() && type >= ValueType::Bool && type <= ValueType::String) {
            if constexpr (std::is_same_v<T, bool>) {
                return PopBool();
            } else if constexpr (std::is_same_v<T, int32_t>) {
                return PopInt();
            } else if constexpr (std::is_same_v<T, float>) {
                return PopFloat();
            } else if constexpr (std::is_same_v<T, String>) {
                return PopString();
            }
        }
        Var value;
        switch (type) {
        case ValueType::Bool: value = Var(PopBool()); break;
        case ValueType::Int: value = Var(PopInt()); break;
        case ValueType::Float: value = Var(PopFloat()); break;
        case ValueType::String: value = Var(PopString()); break;
        default: return T{};
        }
        return ConvertVar<T>(value);
    }

private:
    template <typename T>
    static T ConvertVar(const Var& value)
    {
        if constexpr (std::is_same_v<T, bool>) {
            return value.ToBool();
        } else if constexpr (std::is_same_v<T, int32_t>) {
            return value.ToInt();
        } else if constexpr (std::is_same_v<T, float>) {
            return value.ToFloat();
        } else if constexpr (std::is_same_v<T, String>) {
            return value.ToString();
        } else if constexpr (std::is_same_v<T, Object>) {
            return value.ToObject();
        } else if constexpr (std::is_same_v<T, Array>) {
            return value.ToArray();
        } else if constexpr (std::is_same_v<T, Var>) {
            return value;
        } else {
            return T{};
        }
    }

    void BindArguments(const Function& func);
    // Runs checked code. `handlers` keeps the code's handler table between runs
    // (filled by the first); null when the table is made for this run only.
    void Run(const std::vector<uint8_t>& op, const ValueSet* consts,
        const std::vector<std::shared_ptr<Function>>* funcs, std::vector<const void*>* handlers);
    // Carries out one instruction over strings, objects, arrays or vars (and the
    // conversions), whose operand bytes start at `at`; returns its length.
    int ExecuteReferenceOp(Op current, const uint8_t* at, const ValueSet* consts);

    // Calls `func`; `callee` is the callee table's entry for it when a CALL instruction
    // makes the call (its code is then checked once per machine), else null.
    void Invoke(Function& func, const std::shared_ptr<Function>* callee);

    // The callees whose code this machine has checked, with their handler tables.
    std::unordered_map<std::shared_ptr<Function>, std::vector<const void*>> checkedCallees;
};

} // namespace korvan::script
