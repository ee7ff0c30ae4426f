#pragma once

#include "script/ValueSet.h"
#include "script/ValueType.h"
#include "script/VM.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::script {

// A compiled function record: a module ("__module"), a function defined in a script,
// or a host function declared with "import" (no code; the host sets `execute`).
struct Function {
    std::string name;
    ValueType resultType = ValueType::Void;
    std::vector<ValueType> arguments;
    // Host callback: reads its arguments from vm.locals and, unless the result type
    // is Void, pushes exactly one value of the result type.
    std::function<void(Function&, VM&)> execute;
    // Callee table indexed by the CALL operand (empty when the code calls nothing).
    std::vector<std::shared_ptr<Function>> functions;
    // Int, float and string pools; null when the code uses no pooled constant.
    std::shared_ptr<ValueSet> consts;
    // The code; absent for host functions.
    std::optional<std::vector<uint8_t>> op;
    TypeCounts localCounts{};

    // Runs the function for its effects on a new machine with fresh locals
    // (parameters are not bound), then discards its result.
    void Eval() const;

    // Runs the function like Eval and returns its result converted to T for Bool,
    // Int, Float and String results; the empty value of T otherwise.
    template <typename T>
    T Eval() const
    {
        VM vm(localCounts);
        Run(vm);
        return vm.StackPopAs<T>(resultType);
    }

    // The function named `name` among the callees of this function and, depth first,
    // of their callees (how a host finds the imports to bind); null when none.
    std::shared_ptr<Function> FindCallee(std::string_view calleeName) const;

private:
    void Run(VM& vm) const;
};

} // namespace korvan::script
