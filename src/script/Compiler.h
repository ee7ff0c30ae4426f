#pragma once

#include "script/AstNode.h"
#include "script/Function.h"
#include "script/Op.h"
#include "script/Scope.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvan::script {

// Turns a folded syntax tree into bytecode. One Compiler compiles one function body
// with that body's own constant pools and callee table.
class Compiler {
public:
    // Operands are one byte: a body can address this many entries of each pool, of its
    // callee table and of the locals of each type.
    static constexpr size_t MAX_TABLE_ENTRIES = 256;
    // Items of one object or array literal.
    static constexpr size_t MAX_LITERAL_ITEMS = 255;

    std::vector<uint8_t> op;
    std::vector<int32_t> iConst;
    std::vector<float> fConst;
    std::vector<std::u16string> sConst;
    std::vector<std::shared_ptr<Function>> dConst;
    std::unordered_map<int32_t, size_t> iLookup;
    // Keyed by the bit pattern, so that 0.0 and -0.0 (and NaNs) stay apart.
    std::unordered_map<uint32_t, size_t> fLookup;
    std::unordered_map<std::u16string, size_t> sLookup;
    std::unordered_map<std::string, size_t> dLookup;

    // Tokenizes, parses, folds and compiles a whole source (UTF-8) into its module
    // function "__module".
    static std::shared_ptr<Function> FromSource(std::string_view src);
    static void OptimizeFunction(Function& func, const Scope& scope, const AstNode::Ptr& body);
    static void CompileFunction(Function& func, const Scope& scope, const AstNode::Ptr& body);

    void AddOp(Op code);
    void AddOpArg(Op code, int32_t arg);
    void AddOpArg2(Op code, int32_t arg);

    size_t IntConst(int32_t value);
    size_t FloatConst(float value);
    size_t StringConst(const std::u16string& value);
    size_t FunctionConst(const std::shared_ptr<Function>& func);

    void EmitCode(const Scope& scope, const AstNode::Ptr& node);
    void EmitCodePop(const Scope& scope, const AstNode::Ptr& node);
    void EmitElement(const Scope& scope, const AstNode::Ptr& node);
    void EmitTypeConversion(const AstNode::Ptr& source, ValueType targetType);
    void FillFunction(Function& func) const;

private:
    // Index of a local's load or store; raises when it does not fit in one byte.
    static int32_t LocalIndex(const Symbol& symbol);
    // The variable named by a symbol reference; raises for unknown names and functions.
    static const Symbol& VariableSymbol(const Scope& scope, const AstNode& node);
    // True when an element access reads or writes an object (not an array).
    static bool IsObjectAccess(const AstNode& element);
};

} // namespace korvan::script
