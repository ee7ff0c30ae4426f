#pragma once

#include "script/ValueSet.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvan::script {

struct Function;

// Checks a code array once, before the machine runs it, so that the machine can read
// operands without checking each read: every instruction the code can reach (by
// falling through or by any jump, taken or not) is complete, its pool, callee and
// local indices lie inside the tables it will run with, and no jump goes to a
// negative position. Bytes no path reaches are not looked at. Raises a ScriptError
// that names the first fault found.
class CodeValidator {
public:
    // `consts`, `funcs` and `locals` may be null (no pools, no callees, no locals).
    static void Validate(const std::vector<uint8_t>& op, const ValueSet* consts,
        const std::vector<std::shared_ptr<Function>>* funcs, const ValueSet* locals);
};

} // namespace korvan::script
