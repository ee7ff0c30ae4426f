/*
 * Runs a compiled function on a fresh VM and searches the callee tables that link functions
 * together. Eval makes the machine, Run hands it the code, constants and callees, and Eval then
 * discards a result if one was left.
 */
#include "script/Function.h"

#include "script/ScriptError.h"

#include <unordered_set>

namespace korvan::script {

namespace {

std::shared_ptr<Function> FindIn(const Function& func, std::string_view name,
    std::unordered_set<const Function*>& seen)
{
    // All direct callees are checked before one is entered, so a direct match wins over a deeper
    // one.
    for (const auto& callee : func.functions) {
        if (callee && callee->name == name) {
            return callee;
        }
    }
    for (const auto& callee : func.functions) {
        // Each callee is entered at most once, which ends the search when functions call each
        // other in a circle.
        if (callee && seen.insert(callee.get()).second) {
            if (auto found = FindIn(*callee, name, seen)) {
                return found;
            }
        }
    }
    return nullptr;
}

} // namespace

void Function::Eval() const
{
    VM vm(localCounts);
    Run(vm);
    // A stack pointer below zero means an empty stack, so nothing is popped when the code left no
    // result.
    const bool hasResult = [&] {
        switch (resultType) {
        case ValueType::Bool: return vm.spb >= 0;
        case ValueType::Int: return vm.spi >= 0;
        case ValueType::Float: return vm.spf >= 0;
        case ValueType::String: return vm.sps >= 0;
        case ValueType::Object: return vm.spo >= 0;
        case ValueType::Array: return vm.spa >= 0;
        case ValueType::Var: return vm.spv >= 0;
        default: return false;
        }
    }();
    if (hasResult) {
        vm.StackPop(resultType);
    }
}

void Function::Run(VM& vm) const
{
    if (!op) {
        throw ScriptError("Cannot evaluate '" + name + "': it has no code.");
    }
    vm.Execute(*op, consts.get(), functions.empty() ? nullptr : &functions);
}

std::shared_ptr<Function> Function::FindCallee(std::string_view calleeName) const
{
    std::unordered_set<const Function*> seen;
    return FindIn(*this, calleeName, seen);
}

} // namespace korvan::script
