#pragma once

#include "script/AstNode.h"
#include "script/ValueType.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvan::script {

struct Function;

// A declared name: a local variable (its slot among the locals of its type), a
// constant (its literal in `ast`) or a function (its record in `func`).
struct Symbol {
    std::u16string name;
    bool isConst = false;
    std::shared_ptr<Function> func;
    ValueType type = ValueType::Void;
    int32_t index = -1;
    AstNode::Ptr ast;
};

} // namespace korvan::script
