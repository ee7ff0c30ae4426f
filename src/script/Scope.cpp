/*
 * Registers the names of one function body in a single map, refusing a name already taken by a
 * variable, constant or function, and keeps per-type slot counts and parallel function lists as it
 * goes.
 */
#include "script/Scope.h"

#include "script/Function.h"
#include "script/ScriptError.h"
#include "script/Unicode.h"

namespace korvan::script {

Symbol& Scope::NewSymbol(ValueType type, const std::u16string& name, AstNode::Ptr constAst)
{
    if (symbols.count(name) != 0) {
        throw ScriptError("A variable named '" + Unicode::ToUtf8(name) + "' already exists in this scope.");
    }
    Symbol symbol;
    symbol.name = name;
    symbol.type = type;
    if (constAst) {
        symbol.isConst = true;
        symbol.ast = std::move(constAst);
    } else {
        // Type values from 1 up map to counters from 0, so the second local of a type gets index
        // 1, while type value 0 gives slot -1 and raises.
        const auto slot = static_cast<int>(type) - 1;
        if (slot < 0 || slot >= VALUE_TYPE_SLOTS) {
            throw ScriptError(std::string("can't declare a variable of type ") + ValueTypeName(type));
        }
        symbol.index = localCounts[static_cast<size_t>(slot)]++;
    }
    return symbols.emplace(name, std::move(symbol)).first->second;
}

Symbol& Scope::NewFunction(std::shared_ptr<Function> func, std::shared_ptr<Scope> scope, AstNode::Ptr ast)
{
    const std::u16string name = Unicode::ToUtf16(func->name);
    if (symbols.count(name) != 0) {
        throw ScriptError("A function named '" + func->name + "' can't be declared: the name already exists in this scope.");
    }
    Symbol symbol;
    symbol.name = name;
    // Copied before the move below empties func. The three lists stay parallel, one entry per
    // function in each.
    symbol.func = func;
    functions.push_back(std::move(func));
    functionScopes.push_back(std::move(scope));
    functionAsts.push_back(std::move(ast));
    return symbols.emplace(name, std::move(symbol)).first->second;
}

const Symbol* Scope::Find(const std::u16string& name) const
{
    const auto it = symbols.find(name);
    return it != symbols.end() ? &it->second : nullptr;
}

} // namespace korvan::script
