/*
 * Checks what the parser builds from source text, without running any script: error messages, slot
 * numbers in the scope, node shapes and constant folding. Parse tokenizes and parses only, so
 * tests that use it see the tree before folding. Fold and ParseError also call Optimize on the
 * statement list, which needs the scope of the parser that built it. Fold hands back the last
 * statement for inspection, while ParseError turns a failure in either stage into its message.
 * Most checks are tables of short sources, with the source printed when a row fails.
 */
#include "ScriptTestSupport.h"

#include "script/AstNode.h"
#include "script/Parser.h"
#include "script/Scope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvan::script::test {
namespace {

// Keeps the parser together with its tree, because Optimize needs the parser's scope and several
// tests look up symbols there after parsing.
struct Parsed {
    Parser parser;
    AstNode::Ptr body;
};

std::unique_ptr<Parsed> Parse(const std::string& source)
{
    auto parsed = std::make_unique<Parsed>();
    parsed->parser.TokenizeSource(source);
    parsed->body = parsed->parser.ParseStatementList();
    return parsed;
}

std::string ParseError(const std::string& source)
{
    // Parsing and folding both run inside the lambda, so an error from either is caught. A source
    // that passes both gives "<no error>".
    return ErrorOf([&] {
        auto parsed = Parse(source);
        parsed->body->Optimize(*parsed->parser.scope);
    });
}

struct ErrorCase {
    const char* source;
    const char* message;
};

TEST(ParserTest, EveryParseErrorHasItsFixedMessage)
{
    // The message is compared whole, so its wording is part of the check. Where a source breaks
    // two rules, the row also fixes which is tested first: "true + 1" has a bad left type and
    // mismatched types, and it is the left type that gets reported.
    const std::vector<ErrorCase> cases = {
        {"bool b; if (b)", "unexpected end of file"},
        {"void x;", "can't use 'void' as a variable type"},
        {"int x; const N = x;", "couldn't statically evaluate constant value for N"},
        {"int x", "Expected ';'"},
        {"import int f(foo);", "Expected type, got: foo"},
        {"int x; float x;", "A variable named 'x' already exists in this scope."},
        {"int x = ;", "Unexpected terminator (mismatched braces?)"},
        {"int x = (1;", "Mismatched brackets"},
        {"y = 1;", "Reference error: y is not defined"},
        {"!5;", "'!' operator used on Int"},
        {"-true;", "'-' operator used on Bool"},
        {"@;", "Unexpected token: @"},
        {"int x = 5 6;", "Unexpected token: 6"},
        {"5 as void;", "Bad type for conversion: void"},
        {"5 as five;", "Bad type for conversion: five"},
        {"true + 1;", "Bad LHS type for operator: +"},
        {"1 + 2.0;", "Mismatched types to operator: Int + Float"},
        {"\"a\" == 1;", "Mismatched types to operator: String == Int"},
        {"5(1);", "Can only (currently) invoke function symbols."},
        {"object o = {a: 1, };", "Expected property name."},
        {"object o = {5: 1};", "Expected property name."},
        {"object o; o.5;", "Expected an identifier"},
        {"JsonParse(5);", "TypeError: expected String, not Int"},
        {"JsonParse 5;", "Expected '('"},
        {"int x; if (5) x = 1;", "can't branch on non boolean value"},
        {"const N = 1; N = 2;", "Bad LHS type for assignment operation."},
        {"int x; 1 = x;", "Bad LHS type for assignment operation."},
        {"\"abc", "mis-matched string quotes"},
        // Function bodies see nothing declared outside them.
        {"int x; void f() { x = 1; }", "Reference error: x is not defined"},
        {"void f() { f(); }", "Reference error: f is not defined"},
        // A call is Void until it is compiled, so it is no operand.
        {"int f() { return 1; } f() + 1;", "Bad LHS type for operator: +"},
        {"array a = [1, ];", "Unexpected token: ]"},
        {"int x; for (int i = 0; i < 3; i = i + 1) x = i;", "Reference error: int is not defined"},
        {"void f(int a, float a) {}", "A variable named 'a' already exists in this scope."},
        {"int f; void f() {}", "A function named 'f' can't be declared: the name already exists in this scope."},
        {"int x = 99999999999;", "Integer literal out of range: 99999999999"},
        // The logical operators take bools only, equality scalars only.
        {"1 & 2;", "Bad LHS type for operator: &"},
        {"\"a\" | \"b\";", "Bad LHS type for operator: |"},
        {"1.0 ^ 2.0;", "Bad LHS type for operator: ^"},
        {"object o; object p; o == p;", "Bad LHS type for operator: =="},
        {"array a; a != a;", "Bad LHS type for operator: !="},
        {"var v; v == v;", "Bad LHS type for operator: =="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseError(c.source), c.message) << c.source;
    }
}

TEST(ParserTest, DeclarationsTakeSlotsPerType)
{
    auto parsed = Parse("int x = 5; float f; int y; const N = 2 * 3 + 1; import int host(int, string);");
    const Scope& scope = *parsed->parser.scope;
    // The const, the import and the plain declarations go into the scope and leave nothing in the
    // statement list.
    ASSERT_EQ(parsed->body->sub.size(), 1u); // only the initialised declaration gives a node
    EXPECT_EQ(parsed->body->sub[0]->op, Op::V_STORE);
    // Each type numbers its slots from 0: x and y are ints 0 and 1, and f is float 0 although it
    // is declared between them.
    EXPECT_EQ(scope.Find(u"x")->index, 0);
    EXPECT_EQ(scope.Find(u"y")->index, 1);
    EXPECT_EQ(scope.Find(u"f")->index, 0);
    // The counts start at the type whose enum value is 1, hence the minus 1 on the index.
    EXPECT_EQ(scope.localCounts[static_cast<size_t>(ValueType::Int) - 1], 2);
    EXPECT_EQ(scope.localCounts[static_cast<size_t>(ValueType::Float) - 1], 1);

    const Symbol* constant = scope.Find(u"N");
    ASSERT_NE(constant, nullptr);
    EXPECT_TRUE(constant->isConst);
    // A constant takes no slot, so its index is -1. Its value sits in ast, already folded to 2 * 3
    // + 1 = 7 although Optimize has not been called here.
    EXPECT_EQ(constant->index, -1);
    EXPECT_EQ(constant->type, ValueType::Int);
    EXPECT_EQ(constant->ast->i, 7);

    const Symbol* host = scope.Find(u"host");
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(host->func);
    EXPECT_EQ(host->func->arguments, (std::vector<ValueType>{ValueType::Int, ValueType::String}));
    // Indexes 1 and 3 are the Int and String counts: an import's arguments take slots just as
    // locals do.
    EXPECT_EQ(host->func->localCounts[1], 1);
    EXPECT_EQ(host->func->localCounts[3], 1);
    // An import has no code, so op stays empty and its entry in functionScopes is null.
    EXPECT_FALSE(host->func->op.has_value());
    EXPECT_EQ(scope.functionScopes.back(), nullptr);
}

TEST(ParserTest, FunctionParametersComeFirstInTheirOwnScope)
{
    auto parsed = Parse("float g(int a, float b, int c) { int d; return b; }");
    const Scope& module = *parsed->parser.scope;
    ASSERT_EQ(module.functions.size(), 1u);
    EXPECT_EQ(module.functions[0]->name, "g");
    EXPECT_EQ(module.functions[0]->resultType, ValueType::Float);
    // functionScopes runs parallel to functions, so entry 0 is the scope of g.
    const Scope& body = *module.functionScopes[0];
    // Parameters take the first slots of their type and locals follow: the ints a, c and d get 0,
    // 1 and 2, while the float b gets 0 of its own.
    EXPECT_EQ(body.Find(u"a")->index, 0);
    EXPECT_EQ(body.Find(u"c")->index, 1);
    EXPECT_EQ(body.Find(u"d")->index, 2);
    EXPECT_EQ(body.Find(u"b")->index, 0);
    // Nothing in the function counts towards the module's slots.
    EXPECT_EQ(module.localCounts, TypeCounts{});
}

TEST(ParserTest, OperatorShapes)
{
    auto parsed = Parse("int a; int b; a <= b; a >= b; a != b; \"x\" + \"y\";");
    const auto& statements = parsed->body->sub;
    ASSERT_EQ(statements.size(), 4u);
    // There is no separate operation for <=, >= or != here: a <= b becomes !(a > b), a >= b
    // becomes !(a < b), and a != b becomes !(a == b). Code that looks for a comparison has to look
    // beneath the B_NOT.
    EXPECT_EQ(statements[0]->op, Op::B_NOT);
    EXPECT_EQ(statements[0]->lhs()->op, Op::I_GT);
    EXPECT_EQ(statements[1]->op, Op::B_NOT);
    EXPECT_EQ(statements[1]->lhs()->op, Op::I_LT);
    EXPECT_EQ(statements[2]->lhs()->op, Op::I_EQ);
    // Both operands are literals, yet the addition is still there because Parse does not fold.
    EXPECT_EQ(statements[3]->op, Op::S_ADD);
    EXPECT_EQ(statements[3]->resultType, ValueType::String);
}

TEST(ParserTest, ModuleEndsAtATopLevelClosingBrace)
{
    // The words after the brace are undeclared names and would raise a reference error if they
    // were parsed, so this passes only if parsing stops at the brace.
    auto parsed = Parse("int x = 1; } this is ignored");
    EXPECT_EQ(parsed->body->sub.size(), 1u);
}

// One expression statement, parsed and folded.
AstNode::Ptr Fold(const std::string& declarations, const std::string& expression)
{
    // The expression comes last so that back() finds it whatever nodes the declarations leave
    // before it.
    auto parsed = Parse(declarations + " " + expression + ";");
    parsed->body->Optimize(*parsed->parser.scope);
    // The node is fetched after folding, so it is whatever folding left in that place. The parser
    // and its scope end with this function, so callers can rely only on the node and what it owns.
    return parsed->body->sub.back();
}

// An operand's type is checked by the operator that is applied to it: in
// "a == 1 & b", the "&" takes the bool "a == 1", never the int 1.
struct OperandCase {
    const char* expression;
    const char* message; // null when the expression is accepted
    bool value; // the folded value of an accepted one
};

TEST(ParserTest, OperandTypesAreCheckedWhereTheOperatorApplies)
{
    // The operands are constants so that an accepted expression folds to a literal whose value can
    // be compared; variables would leave an operator node.
    const char* const declarations = "const A = 0; const B = 2; const X = 1.0; const T = true; "
                                     "const S = \"s\"; object o; var v;";
    // The values catch wrong grouping as well as wrong types. With A = 0 and B = 2, "A == 1 & B ==
    // 2" is false & true, so false, and "X == 1.0 ^ T" is true ^ true, so false.
    const std::vector<OperandCase> cases = {
        // Accepted: the logical operator joins two comparisons.
        {"A == 1 & B == 2", nullptr, false},
        {"A == 0 & B == 2", nullptr, true},
        {"A < 1 | A > 2", nullptr, true},
        {"B < 1 | B > 2", nullptr, false},
        {"X == 1.0 ^ T", nullptr, false},
        {"A + 1 == 1 & S == \"s\"", nullptr, true},
        {"T & A != 1", nullptr, true},
        // Refused: the logical operator itself takes a non-bool.
        {"A & B == 2", "Bad LHS type for operator: &", false},
        {"A + 1 | T", "Bad LHS type for operator: |", false},
        {"X ^ T", "Bad LHS type for operator: ^", false},
        {"A == 1 & B", "Mismatched types to operator: Bool & Int", false},
        {"A < 1 | S", "Mismatched types to operator: Bool | String", false},
        // Equality refuses containers and vars where it is applied, and only there.
        {"T & o == o", "Bad LHS type for operator: ==", false},
        {"T | v != v", "Bad LHS type for operator: !=", false},
        {"A == o == T", "Mismatched types to operator: Int == Object", false},
    };
    for (const auto& c : cases) {
        const std::string source = std::string(declarations) + " " + c.expression + ";";
        if (c.message) {
            EXPECT_EQ(ParseError(source), c.message) << c.expression;
            continue;
        }
        // ParseError goes first because Fold lets an error escape. An unexpected refusal then
        // shows up as a readable message beside its expression.
        ASSERT_EQ(ParseError(source), "<no error>") << c.expression;
        const AstNode::Ptr node = Fold(declarations, c.expression);
        // The field b means something only on a Bool literal, so both conditions are asserted
        // before it is read.
        ASSERT_TRUE(node->IsLiteral()) << c.expression;
        ASSERT_EQ(node->resultType, ValueType::Bool) << c.expression;
        EXPECT_EQ(node->b, c.value) << c.expression;
    }
}

struct FoldCase {
    const char* expression;
    ValueType type;
    // A double holds every 32-bit int exactly, so one field serves all three types.
    double number; // for Bool, Int and Float results
    const char* text; // for String results
};

TEST(ParserTest, ConstantsFoldToLiterals)
{
    // Several rows pin down a rule. Int division drops the fraction (-7 / 2 is -3), division by
    // zero gives 0, and 2147483647 + 1 wraps to -2147483648. Halves round to the even neighbour,
    // so 2.5 gives 2 and 3.5 gives 4. "1 + 2 as string" is "3", so the conversion applies to the
    // sum, and "true | false & false" is true only because & binds tighter than |.
    const std::vector<FoldCase> cases = {
        {"1 + 2 * 3", ValueType::Int, 7, nullptr},
        {"(1 + 2) * 3", ValueType::Int, 9, nullptr},
        {"10 - 2 - 3", ValueType::Int, 5, nullptr},
        {"100 / 10 / 5", ValueType::Int, 2, nullptr},
        {"-7 / 2", ValueType::Int, -3, nullptr},
        {"7 / 0", ValueType::Int, 0, nullptr},
        {"2147483647 + 1", ValueType::Int, -2147483648.0, nullptr},
        {"-2147483647 - 1", ValueType::Int, -2147483648.0, nullptr},
        {"-(2 + 3) * 2", ValueType::Int, -10, nullptr},
        {"1.5 * 2.0 - 0.5", ValueType::Float, 2.5, nullptr},
        {"-0.5", ValueType::Float, -0.5, nullptr},
        {"1 < 2", ValueType::Bool, 1, nullptr},
        {"2 <= 1", ValueType::Bool, 0, nullptr},
        {"3 >= 3", ValueType::Bool, 1, nullptr},
        {"1 != 1", ValueType::Bool, 0, nullptr},
        {"1.5 > 1.25", ValueType::Bool, 1, nullptr},
        {"!(1 < 2)", ValueType::Bool, 0, nullptr},
        {"true | false & false", ValueType::Bool, 1, nullptr},
        {"false & true | true", ValueType::Bool, 1, nullptr},
        {"true ^ true", ValueType::Bool, 0, nullptr},
        {"true == false", ValueType::Bool, 0, nullptr},
        {"\"x\" == \"x\"", ValueType::Bool, 1, nullptr},
        {"\"ab\" + \"cd\"", ValueType::String, 0, "abcd"},
        {"12 as string", ValueType::String, 0, "12"},
        {"1 + 2 as string", ValueType::String, 0, "3"},
        {"true as string", ValueType::String, 0, "True"},
        {"\"12\" as int", ValueType::Int, 12, nullptr},
        {"2.5 as int", ValueType::Int, 2, nullptr},
        {"3.5 as int", ValueType::Int, 4, nullptr},
        {"1 as float", ValueType::Float, 1, nullptr},
        {"true as int", ValueType::Int, 1, nullptr},
        {"null as int", ValueType::Int, 0, nullptr},
        {"null as string", ValueType::String, 0, ""},
        {"\"abc\".length", ValueType::Int, 3, nullptr},
        {"(\"ab\" + \"c\").length as string", ValueType::String, 0, "3"},
        {"N * 2", ValueType::Int, 14, nullptr},
        {"S + \"!\"", ValueType::String, 0, "hi!"},
    };
    for (const auto& c : cases) {
        // The declarations fold first, so N * 2 is 7 * 2 = 14 and S + "!" is "hi!".
        const AstNode::Ptr node = Fold("const N = 2 * 3 + 1; const S = \"hi\";", c.expression);
        ASSERT_TRUE(node->IsLiteral()) << c.expression;
        // A folded node must drop its operands as well as become a literal.
        EXPECT_TRUE(node->sub.empty()) << c.expression;
        // The type decides which field the switch reads, so a mismatch ends the test here.
        ASSERT_EQ(node->resultType, c.type) << c.expression;
        switch (c.type) {
        case ValueType::Bool: EXPECT_EQ(node->b, c.number != 0) << c.expression; break;
        case ValueType::Int: EXPECT_EQ(node->i, static_cast<int32_t>(c.number)) << c.expression; break;
        case ValueType::Float: EXPECT_FLOAT_EQ(node->f, static_cast<float>(c.number)) << c.expression; break;
        case ValueType::String: EXPECT_EQ(Unicode::ToUtf8(node->s), c.text) << c.expression; break;
        default: FAIL() << c.expression;
        }
    }
}

TEST(ParserTest, FoldingKeepsWhatIsNotConstant)
{
    // The folded operand stays under a node that is never constant.
    const AstNode::Ptr parse = Fold("", "JsonParse(\"[\" + \"1]\")");
    EXPECT_EQ(parse->op, Op::S_PARSE_JSON);
    EXPECT_TRUE(parse->lhs()->IsLiteral());
    // "[" + "1]" is joined to "[1]" while folding, but parsing that text is left for run time.
    EXPECT_EQ(Unicode::ToUtf8(parse->lhs()->s), "[1]");

    // Only the constant part folds: 2 * 3 becomes 6, and the addition stays because x is a
    // variable.
    const AstNode::Ptr mixed = Fold("int x;", "x + (2 * 3)");
    EXPECT_EQ(mixed->op, Op::I_ADD);
    EXPECT_EQ(mixed->lhs()->op, Op::AST_SYMBOL);
    EXPECT_TRUE(mixed->rhs()->IsLiteral());
    EXPECT_EQ(mixed->rhs()->i, 6);

    // Unlike the length of a string literal, the length of an array literal stays an operation,
    // though its type is already known to be Int.
    const AstNode::Ptr length = Fold("", "[1, 2].length");
    EXPECT_EQ(length->op, Op::A_LEN);
    EXPECT_EQ(length->resultType, ValueType::Int);

    const AstNode::Ptr member = Fold("object o;", "o.name");
    // Member access on an object and on a var give different nodes, AST_ELEMENT here and
    // AST_MEMBER below.
    EXPECT_EQ(member->op, Op::AST_ELEMENT);

    const AstNode::Ptr onVar = Fold("var v;", "v.name");
    EXPECT_EQ(onVar->op, Op::AST_MEMBER);

    // Converting a literal to var keeps the conversion node, whereas 5 as float would fold to a
    // literal.
    const AstNode::Ptr toVar = Fold("", "5 as var");
    EXPECT_EQ(toVar->op, Op::AST_AS);
    EXPECT_TRUE(toVar->lhs()->IsLiteral());

    const AstNode::Ptr ret = Fold("", "return 1 + 1");
    EXPECT_EQ(ret->op, Op::RETURN);
    EXPECT_EQ(ret->lhs()->i, 2);

    // The smallest int divided by -1 folds to itself, as it runs.
    EXPECT_EQ(Fold("", "(-2147483647 - 1) / -1")->i, -2147483647 - 1);
}

TEST(ParserTest, IfWithConstantConditionFoldsToOneBranch)
{
    // The statement becomes the chosen branch itself, with no IF around it: the store of 1 here,
    // the store of 2 in the next case.
    const AstNode::Ptr taken = Fold("int x;", "if (1 < 2) x = 1; else x = 2");
    EXPECT_EQ(taken->op, Op::V_STORE);
    EXPECT_EQ(taken->rhs()->i, 1);

    const AstNode::Ptr other = Fold("int x;", "if (false) x = 1; else x = 2");
    EXPECT_EQ(other->op, Op::V_STORE);
    EXPECT_EQ(other->rhs()->i, 2);

    // With a false condition and no else there is no branch to keep, so a Void literal takes the
    // statement's place.
    const AstNode::Ptr emptied = Fold("int x;", "if (false) x = 1");
    EXPECT_TRUE(emptied->IsLiteral());
    EXPECT_EQ(emptied->resultType, ValueType::Void);

    const AstNode::Ptr kept = Fold("bool b; int x;", "if (b) x = 1 + 1");
    EXPECT_EQ(kept->op, Op::IF);
    // lhs() of an IF is the branch, not the condition. The branch is still folded, so its store
    // holds 1 + 1 = 2.
    EXPECT_EQ(kept->lhs()->rhs()->i, 2);
}

TEST(ParserTest, FoldingAFunctionNameGivesItsResultType)
{
    // The name stands alone without a call; it stays a symbol but takes on the Float that the
    // function returns.
    const AstNode::Ptr node = Fold("float f() { return 1.0; }", "f");
    EXPECT_EQ(node->op, Op::AST_SYMBOL);
    EXPECT_EQ(node->resultType, ValueType::Float);
}

TEST(ParserTest, ConversionErrorsSurfaceWhileFolding)
{
    EXPECT_EQ(ParseError("\"abc\" as int;"), "Cannot convert the text 'abc' to Int.");
    // A constant is evaluated as it is declared, so a bad conversion fails even if N is never
    // used.
    EXPECT_EQ(ParseError("const N = \"x\" as float;"), "Cannot convert the text 'x' to Float.");
}

TEST(ParserTest, DeepNestingIsRefusedWithAnError)
{
    // The brackets are left open on purpose: the depth limit has to trip on the way down, before
    // the parser can notice that they do not match.
    std::string nested = "int x = ";
    for (int k = 0; k < 5000; ++k) {
        nested += "(";
    }
    EXPECT_EQ(ParseError(nested + "1;"), "The script is nested too deeply (more than 256 levels).");

    std::string blocks;
    for (int k = 0; k < 5000; ++k) {
        blocks += "{";
    }
    EXPECT_EQ(ParseError(blocks), "The script is nested too deeply (more than 256 levels).");

    // A long left-associative chain builds a deep tree without deep parsing.
    std::string chain = "int x; x = x";
    for (int k = 0; k < 5000; ++k) {
        chain += " + 1";
    }
    EXPECT_EQ(ParseError(chain + ";"), "The script is nested too deeply (more than 512 levels).");

    // 400 additions are more than 256 but fewer than 512, which shows that the length of a chain
    // does not count towards the parser's own limit.
    std::string shorter = "int x; x = x";
    for (int k = 0; k < 400; ++k) {
        shorter += " + 1";
    }
    EXPECT_EQ(ParseError(shorter + ";"), "<no error>");
}

} // namespace
} // namespace korvan::script::test
