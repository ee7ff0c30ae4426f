#pragma once

#include "script/Op.h"
#include "script/ValueType.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvan::script {

class Scope;
class VM;

// A node of the typed syntax tree. `op` says what the node does (NOP for a literal,
// an opcode for an operator, AST_* for the other kinds); the literal value sits in
// b, i, f or s by resultType, and s also holds the name of a symbol reference.
// Absent children (an if without else, the missing parts of a for) are null.
class AstNode {
public:
    using Ptr = std::shared_ptr<AstNode>;

    // Longest chain of nested nodes a script may build; deeper sources are refused
    // so that folding and emitting never run out of native stack.
    static constexpr int MAX_HEIGHT = 512;

    ValueType resultType = ValueType::Void;
    Op op = Op::NOP;
    bool b = false;
    int32_t i = 0;
    float f = 0.0f;
    std::u16string s;
    std::vector<Ptr> sub;
    // Nodes on the longest path down from this one, this one included.
    int height = 1;

    static Ptr Bool(bool value);
    static Ptr Int(int32_t value);
    static Ptr Float(float value);
    static Ptr String(std::u16string value);
    // The null literal (type Var).
    static Ptr Null();
    static Ptr Simple(Op op);
    static Ptr Unary(ValueType resultType, Op op, Ptr arg);
    static Ptr Binary(ValueType resultType, Op op, Ptr lhs, Ptr rhs);
    // Children are stored as lhs, rhs, cond.
    static Ptr Ternary(ValueType resultType, Op op, Ptr cond, Ptr lhs, Ptr rhs);
    static Ptr SymbolRef(ValueType resultType, std::u16string name);
    // A node with the given children (any of them may be null).
    static Ptr WithChildren(ValueType resultType, Op op, std::vector<Ptr> children);

    Ptr lhs() const { return Child(0); }
    Ptr rhs() const { return Child(1); }
    Ptr cond() const { return Child(2); }
    Ptr Child(size_t index) const { return index < sub.size() ? sub[index] : nullptr; }

    bool IsLiteral() const { return op == Op::NOP; }
    bool IsReference() const { return op == Op::AST_SYMBOL || op == Op::AST_ELEMENT; }

    // Takes every field of `that`, sharing its children.
    void Copy(const AstNode& that);
    // Becomes an empty Void literal.
    void Clear();
    // Raises "TypeError: expected {0}, not {1}" when resultType differs from `expected`.
    void ExpectResult(ValueType expected) const;

    // Constant folding: evaluates constant sub-expressions on a scratch machine and
    // replaces them by literals.
    void Optimize(const Scope& scope);
    // True when the node is constant; its value has then been pushed on `vm`.
    bool Eval(VM& vm, const Scope& scope, bool foldChildren);
    // Makes the node a literal holding the value popped from `vm` (a literal just
    // discards its pushed value).
    void PopFold(VM& vm);

private:
    void UpdateHeight();
    // Runs Eval on the child and folds it when it is constant.
    static void Fold(const Ptr& child, VM& vm, const Scope& scope);
    void FoldChildren(VM& vm, const Scope& scope);
    void PushLiteral(VM& vm) const;
    static void RunOp(VM& vm, Op op);
};

} // namespace korvan::script
