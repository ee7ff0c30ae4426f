#pragma once

#include "script/AstNode.h"
#include "script/Symbol.h"
#include "script/ValueSet.h"
#include "script/ValueType.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvan::script {

struct Function;

// The symbols of one function body (or the module). Bodies have no parent scope:
// a body sees only what is declared in it.
class Scope {
public:
    std::unordered_map<std::u16string, Symbol> symbols;
    TypeCounts localCounts{};
    // The functions declared here, their scopes and bodies (null for host functions).
    std::vector<std::shared_ptr<Function>> functions;
    std::vector<std::shared_ptr<Scope>> functionScopes;
    std::vector<AstNode::Ptr> functionAsts;

    // Declares a constant (when constAst is given) or a local taking the next slot
    // of its type. Raises when the name is taken.
    Symbol& NewSymbol(ValueType type, const std::u16string& name, AstNode::Ptr constAst = nullptr);
    // Declares a function symbol and records the function, its scope and its body.
    Symbol& NewFunction(std::shared_ptr<Function> func, std::shared_ptr<Scope> scope, AstNode::Ptr ast);
    // The symbol named `name`, or null.
    const Symbol* Find(const std::u16string& name) const;
};

} // namespace korvan::script
