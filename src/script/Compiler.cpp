/*
 * Compiles script source into bytecode stored in Function records. FromSource parses the text,
 * folds the trees of the module and its nested functions, and only then emits code, with a new
 * Compiler for each body. EmitCode walks a tree recursively and writes operands before their
 * operator, while EmitTypeConversion bridges the type a value has and the type its consumer wants.
 * Constants and callees go into tables whose indexes become one-byte operands, and FillFunction
 * copies code and tables into the record.
 */
#include "script/Compiler.h"

#include "script/OpHelper.h"
#include "script/Parser.h"
#include "script/ScriptError.h"
#include "script/Unicode.h"

#include <bit>
#include <cstring>

namespace korvan::script {

namespace {

std::string Utf8(std::u16string_view text)
{
    return Unicode::ToUtf8(text);
}

[[noreturn]] void TableFull(const char* what)
{
    throw ScriptError(std::string("Too many ") + what + " in one function (at most "
        + std::to_string(Compiler::MAX_TABLE_ENTRIES) + ").");
}

bool IsContainer(ValueType type)
{
    return type == ValueType::Object || type == ValueType::Array;
}

} // namespace

std::shared_ptr<Function> Compiler::FromSource(std::string_view src)
{
    Parser parser;
    parser.token = Parser::Tokenize(src);
    parser.tp = 0;
    AstNode::Ptr body = parser.ParseStatementList();
    const std::shared_ptr<Scope> scope = parser.scope;

    auto module = std::make_shared<Function>();
    module->name = "__module";
    module->resultType = ValueType::Void;
    module->localCounts = scope->localCounts;

    // Folding has to finish before any code is emitted, since EmitCode works from the nodes as
    // Optimize leaves them.
    OptimizeFunction(*module, *scope, body);
    CompileFunction(*module, *scope, body);
    return module;
}

// Folds nested functions depth first, then this body. The three scope lists run in parallel, so
// index k selects one function, its tree and its scope; an entry without a tree or scope, such as
// a host import, is skipped.
void Compiler::OptimizeFunction(Function& func, const Scope& scope, const AstNode::Ptr& body)
{
    for (size_t k = 0; k < scope.functions.size(); ++k) {
        const AstNode::Ptr& inner = scope.functionAsts[k];
        if (inner && scope.functionScopes[k]) {
            OptimizeFunction(*scope.functions[k], *scope.functionScopes[k], inner);
        }
    }
    (void)func;
    if (body) {
        body->Optimize(scope);
    }
}

// Compiles nested functions depth first, each with its own Compiler, so that operands of one body
// never index another body's tables. Records are filled in place, so a callee table that already
// holds the shared pointer sees the finished code whatever the order of compilation.
void Compiler::CompileFunction(Function& func, const Scope& scope, const AstNode::Ptr& body)
{
    for (size_t k = 0; k < scope.functions.size(); ++k) {
        const AstNode::Ptr& inner = scope.functionAsts[k];
        if (inner && scope.functionScopes[k]) {
            CompileFunction(*scope.functions[k], *scope.functionScopes[k], inner);
        }
    }
    Compiler compiler;
    if (body) {
        compiler.EmitCode(scope, body);
    }
    compiler.FillFunction(func);
    func.localCounts = scope.localCounts;
}

void Compiler::AddOp(Op code)
{
    op.push_back(static_cast<uint8_t>(code));
}

// Keeps only the low byte of the operand, so callers check the range first: 256 would be stored as
// 0. Jumps pass 0 and patch the byte once the distance is known.
void Compiler::AddOpArg(Op code, int32_t arg)
{
    op.push_back(static_cast<uint8_t>(code));
    op.push_back(static_cast<uint8_t>(arg & 0xFF));
}

void Compiler::AddOpArg2(Op code, int32_t arg)
{
    op.push_back(static_cast<uint8_t>(code));
    op.push_back(static_cast<uint8_t>(arg & 0xFF));
    op.push_back(static_cast<uint8_t>((arg >> 8) & 0xFF));
}

// Returns the pool index of the value, adding it on first use. The index is the pool size before
// the push, so lookup and pool must grow together: the values 7, 9, 7 give the indexes 0, 1, 0. A
// full pool still serves the values it holds.
size_t Compiler::IntConst(int32_t value)
{
    if (const auto it = iLookup.find(value); it != iLookup.end()) {
        return it->second;
    }
    if (iConst.size() >= MAX_TABLE_ENTRIES) {
        TableFull("int constants");
    }
    iLookup.emplace(value, iConst.size());
    iConst.push_back(value);
    return iConst.size() - 1;
}

size_t Compiler::FloatConst(float value)
{
    const auto bits = std::bit_cast<uint32_t>(value);
    if (const auto it = fLookup.find(bits); it != fLookup.end()) {
        return it->second;
    }
    if (fConst.size() >= MAX_TABLE_ENTRIES) {
        TableFull("float constants");
    }
    fLookup.emplace(bits, fConst.size());
    fConst.push_back(value);
    return fConst.size() - 1;
}

size_t Compiler::StringConst(const std::u16string& value)
{
    if (const auto it = sLookup.find(value); it != sLookup.end()) {
        return it->second;
    }
    if (sConst.size() >= MAX_TABLE_ENTRIES) {
        TableFull("string constants");
    }
    sLookup.emplace(value, sConst.size());
    sConst.push_back(value);
    return sConst.size() - 1;
}

size_t Compiler::FunctionConst(const std::shared_ptr<Function>& func)
{
    if (const auto it = dLookup.find(func->name); it != dLookup.end()) {
        return it->second;
    }
    if (dConst.size() >= MAX_TABLE_ENTRIES) {
        TableFull("called functions");
    }
    dLookup.emplace(func->name, dConst.size());
    dConst.push_back(func);
    return dConst.size() - 1;
}

int32_t Compiler::LocalIndex(const Symbol& symbol)
{
    if (symbol.index < 0 || static_cast<size_t>(symbol.index) >= MAX_TABLE_ENTRIES) {
        throw ScriptError(std::string("Too many locals of type ") + ValueTypeName(symbol.type)
            + " in one function (at most " + std::to_string(MAX_TABLE_ENTRIES) + ").");
    }
    return symbol.index;
}

const Symbol& Compiler::VariableSymbol(const Scope& scope, const AstNode& node)
{
    const Symbol* symbol = scope.Find(node.s);
    if (symbol == nullptr) {
        throw ScriptError("Unresolved symbol: '" + Utf8(node.s) + "'");
    }
    if (symbol->func) {
        throw ScriptError("TypeError: '" + Utf8(node.s) + "' is a function; it can only be called.");
    }
    return *symbol;
}

// Chooses between the object and the array instruction by static type. Everything that is not an
// object access counts as an array access, so this is asked after EmitElement has refused the
// impossible pairs.
bool Compiler::IsObjectAccess(const AstNode& element)
{
    const AstNode::Ptr container = element.lhs();
    const AstNode::Ptr key = element.rhs();
    if (container->resultType == ValueType::Object) {
        return true;
    }
    return container->resultType == ValueType::Var && key->resultType == ValueType::String;
}

// Emits a node as a statement and drops its value, so that the typed stacks stay level. The result
// type is read after EmitCode because compiling a call sets it from the callee.
void Compiler::EmitCodePop(const Scope& scope, const AstNode::Ptr& node)
{
    EmitCode(scope, node);
    if (node->resultType != ValueType::Void) {
        AddOp(OpHelper::Op4Type(Op::B_POP, node->resultType));
    }
}

void Compiler::EmitCode(const Scope& scope, const AstNode::Ptr& node)
{
    AstNode& n = *node;
    switch (n.op) {
    case Op::NOP:
        switch (n.resultType) {
        case ValueType::Bool:
            AddOp(n.b ? Op::B_TRUE : Op::B_FALSE);
            break;
        case ValueType::Int:
            // Small ints go straight into the operand and save a pool entry: 200 becomes I_U8 200,
            // while 255 and -1 go to the pool.
            if (n.i >= 0 && n.i <= 254) {
                AddOpArg(Op::I_U8, n.i);
            } else {
                AddOpArg(Op::I_CONST, static_cast<int32_t>(IntConst(n.i)));
            }
            break;
        case ValueType::Float:
            AddOpArg(Op::F_CONST, static_cast<int32_t>(FloatConst(n.f)));
            break;
        case ValueType::String:
            AddOpArg(Op::S_CONST, static_cast<int32_t>(StringConst(n.s)));
            break;
        case ValueType::Var:
            AddOp(Op::V_NULL);
            break;
        default:
            break;
        }
        return;

    case Op::CALL: {
        // The callee is a name and not a value: sub[0] is resolved here and never emitted, and the
        // arguments start at sub[1].
        const AstNode::Ptr callee = n.lhs();
        const std::u16string& name = callee->s;
        const Symbol* symbol = scope.Find(name);
        if (symbol == nullptr || !symbol->func) {
            throw ScriptError("TypeError: '" + Utf8(name) + "' is not a function.");
        }
        const std::shared_ptr<Function>& func = symbol->func;
        if (n.sub.size() - 1 != func->arguments.size()) {
            throw ScriptError("ArgumentError: '" + Utf8(name) + "' called with wrong number of arguments.");
        }
        for (size_t k = 1; k < n.sub.size(); ++k) {
            EmitCode(scope, n.sub[k]);
            EmitTypeConversion(n.sub[k], func->arguments[k - 1]);
        }
        AddOpArg(Op::CALL, static_cast<int32_t>(FunctionConst(func)));
        // The type is written back to the node because EmitCodePop and EmitTypeConversion read it
        // as soon as this returns.
        n.resultType = func->resultType;
        return;
    }

    case Op::IF: {
        const AstNode::Ptr condition = n.cond();
        if (condition->resultType != ValueType::Bool) {
            throw ScriptError("'if' on a non bool value");
        }
        EmitCode(scope, condition);
        AddOpArg(Op::IF, 0);
        const size_t start = op.size();
        EmitCodePop(scope, n.lhs());
        const AstNode::Ptr elseStatement = n.rhs();
        // The ELSE instruction is part of the range that IF skips, so a false condition lands on
        // the first byte of the else branch.
        if (elseStatement) {
            AddOpArg(Op::ELSE, 0);
        }
        const size_t middle = op.size();
        // The operand is one less than the number of bytes skipped: a branch of 8 bytes plus the 2
        // of ELSE gives 10 - 1 = 9. One byte thus spans 1 to 256 bytes, and an empty range is
        // refused.
        const auto ifDistance = static_cast<int64_t>(middle) - static_cast<int64_t>(start) - 1;
        if (ifDistance < 0 || ifDistance > 255) {
            throw ScriptError("'if' case size out of range.");
        }
        op[start - 1] = static_cast<uint8_t>(ifDistance);
        if (elseStatement) {
            EmitCodePop(scope, elseStatement);
            const auto elseDistance = static_cast<int64_t>(op.size()) - static_cast<int64_t>(middle) - 1;
            if (elseDistance < 0 || elseDistance > 255) {
                throw ScriptError("'else' case size out of range.");
            }
            op[middle - 1] = static_cast<uint8_t>(elseDistance);
        }
        return;
    }

    case Op::V_STORE: {
        const AstNode::Ptr target = n.lhs();
        const AstNode::Ptr value = n.rhs();
        if (target->op == Op::AST_ELEMENT) {
            EmitElement(scope, target);
            EmitCode(scope, value);
            EmitTypeConversion(value, ValueType::Var);
            AddOp(IsObjectAccess(*target) ? Op::O_SET : Op::A_SET);
            return;
        }
        if (target->op != Op::AST_SYMBOL) {
            throw ScriptError("Bad LHS type for assignment operation.");
        }
        EmitCode(scope, value);
        const Symbol& symbol = VariableSymbol(scope, *target);
        EmitTypeConversion(value, symbol.type);
        AddOpArg(OpHelper::Op4Type(Op::B_STORE, symbol.type), LocalIndex(symbol));
        return;
    }

    case Op::O_NEW: {
        // Children alternate between key and value, so 6 children make 3 pairs. The pair count is
        // the one-byte operand, hence the limit of 255.
        const size_t pairs = n.sub.size() / 2;
        if (pairs > MAX_LITERAL_ITEMS) {
            throw ScriptError("Too many entries in one object literal (at most "
                + std::to_string(MAX_LITERAL_ITEMS) + ").");
        }
        for (size_t k = 0; k + 1 < n.sub.size(); k += 2) {
            AddOpArg(Op::S_CONST, static_cast<int32_t>(StringConst(n.sub[k]->s)));
            EmitCode(scope, n.sub[k + 1]);
            EmitTypeConversion(n.sub[k + 1], ValueType::Var);
        }
        AddOpArg(Op::O_NEW, static_cast<int32_t>(pairs));
        return;
    }

    case Op::A_NEW: {
        if (n.sub.size() > MAX_LITERAL_ITEMS) {
            throw ScriptError("Too many elements in one array literal (at most "
                + std::to_string(MAX_LITERAL_ITEMS) + ").");
        }
        for (const auto& element : n.sub) {
            EmitCode(scope, element);
            EmitTypeConversion(element, ValueType::Var);
        }
        AddOpArg(Op::A_NEW, static_cast<int32_t>(n.sub.size()));
        return;
    }

    case Op::AST_SYMBOL: {
        const Symbol& symbol = VariableSymbol(scope, n);
        AddOpArg(OpHelper::Op4Type(Op::B_LOAD, symbol.type), LocalIndex(symbol));
        return;
    }

    case Op::AST_BLOCK:
        for (size_t k = 0; k < n.sub.size(); ++k) {
            // Only the last child keeps its value, which becomes that of the block; earlier values
            // are dropped so that they do not pile up.
            if (k + 1 < n.sub.size()) {
                EmitCodePop(scope, n.sub[k]);
            } else {
                EmitCode(scope, n.sub[k]);
            }
        }
        return;

    case Op::AST_FOR: {
        const AstNode::Ptr initialiser = n.Child(0);
        const AstNode::Ptr condition = n.Child(1);
        const AstNode::Ptr step = n.Child(2);
        const AstNode::Ptr body = n.Child(3);
        if (!condition || condition->resultType != ValueType::Bool) {
            throw ScriptError("'for' condition is a non bool value");
        }
        if (initialiser) {
            EmitCodePop(scope, initialiser);
        }
        const size_t top = op.size();
        EmitCode(scope, condition);
        AddOpArg(Op::IF, 0);
        const size_t after = op.size();
        if (body) {
            EmitCodePop(scope, body);
        }
        if (step) {
            EmitCodePop(scope, step);
        }
        // Measured from the condition to the end of the step, before CONTINUE is added, and stored
        // less 5. With a 5-byte condition, the 2 bytes of IF and 10 bytes of body and step, 17 - 5
        // = 12 is stored. The measured code must therefore take 5 to 260 bytes.
        const auto back = static_cast<int64_t>(op.size()) - static_cast<int64_t>(top) - 5;
        if (back < 0 || back > 255) {
            throw ScriptError("'for' block size out of range.");
        }
        AddOpArg(Op::CONTINUE, static_cast<int32_t>(back));
        // The exit jump also skips the 2 bytes of CONTINUE: in the same example 12 bytes follow
        // the IF, so 11 is stored. It needs its own check, because a one-byte condition with the
        // longest backward jump gives 258.
        const auto forward = static_cast<int64_t>(op.size()) - static_cast<int64_t>(after) - 1;
        if (forward > 255) {
            throw ScriptError("'for' block size out of range.");
        }
        op[after - 1] = static_cast<uint8_t>(forward);
        return;
    }

    case Op::AST_AS:
        EmitCode(scope, n.lhs());
        EmitTypeConversion(n.lhs(), n.resultType);
        return;

    case Op::AST_ELEMENT:
        EmitElement(scope, node);
        AddOp(IsObjectAccess(n) ? Op::O_GET : Op::A_GET);
        return;

    default:
        break;
    }

    // AST operators not handled above stop here, so that they are not written into the code as
    // opcodes.
    if (static_cast<int>(n.op) >= static_cast<int>(Op::AST_MEMBER) || n.op == Op::AST_BREAK
        || n.op == Op::AST_CONTINUE) {
        throw ScriptError(std::string("Not yet implemented: ") + OpName(n.op));
    }

    // Operators, RETURN and the intrinsics.
    if (const AstNode::Ptr first = n.Child(0)) {
        EmitCode(scope, first);
    }
    if (n.sub.size() == 2 && n.sub[1]) {
        EmitCode(scope, n.sub[1]);
    }
    AddOp(n.op);
}

void Compiler::EmitElement(const Scope& scope, const AstNode::Ptr& node)
{
    const AstNode::Ptr container = node->lhs();
    const AstNode::Ptr key = node->rhs();
    EmitCode(scope, container);
    EmitCode(scope, key);
    switch (container->resultType) {
    case ValueType::Var:
        // The key sits on another typed stack by now, so the container is still on top of the Var
        // stack and can be converted after the key was emitted.
        if (key->resultType == ValueType::String) {
            AddOp(Op::V_TO_O);
            return;
        }
        if (key->resultType == ValueType::Int) {
            AddOp(Op::V_TO_A);
            return;
        }
        break;
    case ValueType::Object:
        if (key->resultType != ValueType::String) {
            throw ScriptError("TypeError: An expression of type 'object' can only be indexed with a string.");
        }
        return;
    case ValueType::Array:
        if (key->resultType != ValueType::Int) {
            throw ScriptError("TypeError: An expression of type 'array' can only be indexed with an int.");
        }
        return;
    default:
        break;
    }
    throw ScriptError(std::string("TypeError: Cannot index an expression of type ") + ValueTypeName(container->resultType)
        + " with an expression of type " + ValueTypeName(key->resultType));
}

// Converts the value on top of the stack, so it must directly follow the emission of source, whose
// static type alone decides the instructions.
void Compiler::EmitTypeConversion(const AstNode::Ptr& source, ValueType targetType)
{
    const ValueType sourceType = source->resultType;
    if (sourceType == targetType) {
        return;
    }
    if (sourceType == ValueType::Void) {
        throw ScriptError(std::string("Can't convert a void expression to type ") + ValueTypeName(targetType));
    }
    if (targetType == ValueType::Void) {
        throw ScriptError("Can't convert a non-void expression to void.");
    }
    // An Object or Array may become a Var and a Var may become either, but nothing else crosses:
    // int to object and array to string are refused at compile time.
    if ((IsContainer(sourceType) && targetType != ValueType::Var)
        || (sourceType != ValueType::Var && IsContainer(targetType))) {
        throw ScriptError(std::string("Can't convert type from ") + ValueTypeName(sourceType) + " to "
            + ValueTypeName(targetType) + ".");
    }
    // Var is the hub of all conversions: int to float takes two instructions, int to Var and Var
    // to float, while a source or target of type Var needs just one.
    if (sourceType != ValueType::Var) {
        AddOp(OpHelper::Op4Type(Op::B_TO_V, sourceType));
    }
    if (targetType != ValueType::Var) {
        AddOp(OpHelper::Op4Type(Op::V_TO_B, targetType));
    }
}

void Compiler::FillFunction(Function& func) const
{
    // This gives the record code even when the body is empty, which Function::Run tells apart from
    // a host function without code.
    func.op = op;
    if (!iConst.empty() || !fConst.empty() || !sConst.empty()) {
        auto consts = std::make_shared<ValueSet>();
        consts->i = iConst;
        consts->f = fConst;
        consts->s.reserve(sConst.size());
        for (const auto& text : sConst) {
            consts->s.push_back(MakeString(text));
        }
        func.consts = std::move(consts);
    } else {
        func.consts = nullptr;
    }
    func.functions = dConst;
}

} // namespace korvan::script
