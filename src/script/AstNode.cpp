/*
 * Builds syntax tree nodes and folds their constant parts in place. Optimize starts Eval on a
 * scratch VM; Eval pushes the values of constant nodes and runs their operators there, and PopFold
 * turns the value on top back into a literal. Eval also resolves constant symbols, picks the taken
 * branch of an if and rewrites member accesses, so a node can change even when it isn't constant.
 * Pushes and pops must stay paired, since all nodes of one run share the stack.
 */
#include "script/AstNode.h"

#include "script/Function.h"
#include "script/OpHelper.h"
#include "script/Scope.h"
#include "script/ScriptError.h"
#include "script/VM.h"

#include <algorithm>

namespace korvan::script {

namespace {

bool IsScalar(ValueType type)
{
    return type == ValueType::Bool || type == ValueType::Int || type == ValueType::Float
        || type == ValueType::String;
}

bool IsReferenceType(ValueType type)
{
    return type == ValueType::Var || type == ValueType::Object || type == ValueType::Array;
}

} // namespace

AstNode::Ptr AstNode::Bool(bool value)
{
    auto node = std::make_shared<AstNode>();
    node->resultType = ValueType::Bool;
    node->b = value;
    return node;
}

AstNode::Ptr AstNode::Int(int32_t value)
{
    auto node = std::make_shared<AstNode>();
    node->resultType = ValueType::Int;
    node->i = value;
    return node;
}

AstNode::Ptr AstNode::Float(float value)
{
    auto node = std::make_shared<AstNode>();
    node->resultType = ValueType::Float;
    node->f = value;
    return node;
}

AstNode::Ptr AstNode::String(std::u16string value)
{
    auto node = std::make_shared<AstNode>();
    node->resultType = ValueType::String;
    node->s = std::move(value);
    return node;
}

AstNode::Ptr AstNode::Null()
{
    auto node = std::make_shared<AstNode>();
    node->resultType = ValueType::Var;
    return node;
}

AstNode::Ptr AstNode::Simple(Op op)
{
    auto node = std::make_shared<AstNode>();
    node->op = op;
    return node;
}

AstNode::Ptr AstNode::Unary(ValueType resultType, Op op, Ptr arg)
{
    return WithChildren(resultType, op, {std::move(arg)});
}

AstNode::Ptr AstNode::Binary(ValueType resultType, Op op, Ptr lhs, Ptr rhs)
{
    return WithChildren(resultType, op, {std::move(lhs), std::move(rhs)});
}

AstNode::Ptr AstNode::Ternary(ValueType resultType, Op op, Ptr cond, Ptr lhs, Ptr rhs)
{
    return WithChildren(resultType, op, {std::move(lhs), std::move(rhs), std::move(cond)});
}

AstNode::Ptr AstNode::SymbolRef(ValueType resultType, std::u16string name)
{
    auto node = std::make_shared<AstNode>();
    node->resultType = resultType;
    node->op = Op::AST_SYMBOL;
    node->s = std::move(name);
    return node;
}

AstNode::Ptr AstNode::WithChildren(ValueType resultType, Op op, std::vector<Ptr> children)
{
    auto node = std::make_shared<AstNode>();
    node->resultType = resultType;
    node->op = op;
    node->sub = std::move(children);
    node->UpdateHeight();
    return node;
}

// Relies on the children's heights being right already, so trees grow from the leaves up. An
// operator over two literals gets 2; a node whose deepest child has 512 would get 513 and is
// refused.
void AstNode::UpdateHeight()
{
    int deepest = 0;
    for (const auto& child : sub) {
        if (child) {
            deepest = std::max(deepest, child->height);
        }
    }
    height = deepest + 1;
    if (height > MAX_HEIGHT) {
        throw ScriptError("The script is nested too deeply (more than " + std::to_string(MAX_HEIGHT) + " levels).");
    }
}

void AstNode::Copy(const AstNode& that)
{
    if (&that == this) {
        return;
    }
    const AstNode copy = that; // `that` may be owned by this node's children
    *this = copy;
}

void AstNode::Clear()
{
    resultType = ValueType::Void;
    op = Op::NOP;
    b = false;
    i = 0;
    f = 0.0f;
    s.clear();
    sub.clear();
    height = 1;
}

void AstNode::ExpectResult(ValueType expected) const
{
    if (resultType != expected) {
        throw ScriptError(std::string("TypeError: expected ") + ValueTypeName(expected) + ", not "
            + ValueTypeName(resultType));
    }
}

void AstNode::Optimize(const Scope& scope)
{
    VM vm;
    if (Eval(vm, scope, true)) {
        PopFold(vm);
    }
}

// Leaves the stack as it found it: a constant child's value is popped into the child, and a child
// that isn't constant has pushed nothing.
void AstNode::Fold(const Ptr& child, VM& vm, const Scope& scope)
{
    if (child && child->Eval(vm, scope, true)) {
        child->PopFold(vm);
    }
}

void AstNode::FoldChildren(VM& vm, const Scope& scope)
{
    for (const auto& child : sub) {
        Fold(child, vm, scope);
    }
}

void AstNode::PushLiteral(VM& vm) const
{
    switch (resultType) {
    case ValueType::Bool: vm.StackPush(b); break;
    case ValueType::Int: vm.StackPush(i); break;
    case ValueType::Float: vm.StackPush(f); break;
    case ValueType::String: vm.StackPush(MakeString(s)); break;
    case ValueType::Var: vm.StackPush(Var()); break;
    default: break;
    }
}

// Runs the operator on the VM itself, so folding needs no second implementation of it. The program
// is a single byte, so `op` must not need operand bytes.
void AstNode::RunOp(VM& vm, Op op)
{
    const std::vector<uint8_t> code{static_cast<uint8_t>(op)};
    vm.Execute(code, nullptr, nullptr);
}

// The cases share one contract: true leaves the node's value on the stack, false leaves nothing
// behind. A case that gives up after an operand was pushed therefore has to pop it first. With
// foldChildren, constant children become literals even when the node itself stays.
bool AstNode::Eval(VM& vm, const Scope& scope, bool foldChildren)
{
    switch (op) {
    case Op::NOP:
        PushLiteral(vm);
        return true;

    case Op::IF: {
        const Ptr condition = cond();
        Fold(condition, vm, scope);
        if (!condition || !condition->IsLiteral()) {
            if (foldChildren) {
                Fold(lhs(), vm, scope);
                Fold(rhs(), vm, scope);
            }
            return false;
        }
        if (condition->resultType != ValueType::Bool) {
            throw ScriptError("can't branch on non boolean value");
        }
        const Ptr branch = condition->b ? lhs() : rhs();
        // `if (true) a else b` turns into a itself, and an if (false) without else into an empty
        // Void literal. The node is then evaluated again as what it has become.
        if (branch) {
            Copy(*branch);
        } else {
            Clear();
        }
        return Eval(vm, scope, foldChildren);
    }

    case Op::CALL:
    case Op::O_NEW:
    case Op::A_NEW:
    case Op::AST_BLOCK:
    case Op::AST_FOR:
    case Op::AST_ELEMENT:
        if (foldChildren) {
            FoldChildren(vm, scope);
        }
        return false;

    case Op::AST_SYMBOL: {
        const Symbol* symbol = scope.Find(s);
        if (symbol == nullptr) {
            return false;
        }
        // The symbol's ast is read as a literal. PopFold later pops by this node's resultType, so
        // that type has to agree with the constant's own.
        if (symbol->isConst && symbol->ast) {
            symbol->ast->PushLiteral(vm);
            return true;
        }
        if (symbol->func) {
            resultType = symbol->func->resultType;
        }
        return false;
    }

    case Op::AST_MEMBER: {
        const Ptr container = lhs();
        const Ptr member = rhs();
        // Folding comes first because it can settle the container's resultType, on which the
        // rewrites below depend.
        Fold(container, vm, scope);
        if (!container || !member) {
            return false;
        }
        if (container->resultType == ValueType::Object) {
            op = Op::AST_ELEMENT;
            resultType = ValueType::Var;
            return false;
        }
        if (member->s == u"length" && container->resultType == ValueType::Array) {
            op = Op::A_LEN;
            resultType = ValueType::Int;
            sub = {container};
            UpdateHeight();
            return false;
        }
        if (member->s == u"length" && container->resultType == ValueType::String) {
            op = Op::S_LEN;
            resultType = ValueType::Int;
            sub = {container};
            UpdateHeight();
            // The length of a constant string folds too, so "abc".length becomes 3; an array's
            // length stays an operation.
            return Eval(vm, scope, foldChildren);
        }
        return false;
    }

    case Op::AST_AS: {
        const Ptr operand = lhs();
        if (!operand) {
            return false;
        }
        if (!IsScalar(resultType) || !(IsScalar(operand->resultType) || operand->resultType == ValueType::Var)) {
            Fold(operand, vm, scope);
            return false;
        }
        if (!operand->Eval(vm, scope, foldChildren)) {
            return false;
        }
        // Casts go through Var: an Int operand is first converted to Var, then from Var to the
        // target type. Op4Type picks the variant for each type.
        if (operand->resultType != ValueType::Var) {
            RunOp(vm, OpHelper::Op4Type(Op::B_TO_V, operand->resultType));
        }
        RunOp(vm, OpHelper::Op4Type(Op::V_TO_B, resultType));
        return true;
    }

    case Op::AST_BREAK:
    case Op::AST_CONTINUE:
        return false;

    case Op::V_STORE:
        if (foldChildren) {
            FoldChildren(vm, scope);
        }
        // The check has to follow the folding. With foldChildren set, a member access on an Object
        // has by now become AST_ELEMENT, which is accepted, while a const symbol with a value has
        // become a literal, so assigning to it raises this error.
        if (!lhs() || !lhs()->IsReference()) {
            throw ScriptError("Bad LHS type for assignment operation.");
        }
        return false;

    default:
        break;
    }

    // Operators, RETURN and the intrinsics.
    const Ptr first = lhs();
    const Ptr second = sub.size() >= 2 ? sub[1] : nullptr;
    if (!first) {
        return false;
    }
    if (!first->Eval(vm, scope, foldChildren)) {
        if (foldChildren) {
            Fold(second, vm, scope);
        }
        return false;
    }
    const bool secondConstant = second ? second->Eval(vm, scope, foldChildren) : true;
    // A second operand that isn't constant has pushed nothing, so the first one's value is on top.
    // RETURN keeps its node and just gets a folded operand.
    if (!secondConstant || op == Op::RETURN) {
        first->PopFold(vm);
        return false;
    }
    // A Var literal can stand only for null, and a node has no field for an object or array, so
    // folding such a result would lose its value.
    if (IsReferenceType(resultType) || resultType == ValueType::Void) {
        // Never constant: fold the operands (the top value first) and keep the node.
        if (second) {
            second->PopFold(vm);
        }
        first->PopFold(vm);
        return false;
    }
    // For 2 + 3 the stack holds 2 and then 3 on top; the operator replaces them by 5, which the
    // caller pops into this node.
    RunOp(vm, op);
    return true;
}

void AstNode::PopFold(VM& vm)
{
    if (IsLiteral()) {
        vm.StackPop(resultType);
        return;
    }
    sub.clear();
    op = Op::NOP;
    height = 1;
    switch (resultType) {
    case ValueType::Bool: b = vm.PopBool(); break;
    case ValueType::Int: i = vm.PopInt(); break;
    case ValueType::Float: f = vm.PopFloat(); break;
    case ValueType::String: {
        const auto text = vm.PopString();
        s = text ? *text : std::u16string();
        break;
    }
    case ValueType::Var: vm.PopVar(); break;
    default: break;
    }
}

} // namespace korvan::script
