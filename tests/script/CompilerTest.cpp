/*
 * Compiles short scripts and compares the results byte for byte and message for message.
 * FromSource returns a module record holding its code in `op`, its constants in `consts` and the
 * functions it calls in `functions`; CompileError gives the error text, or "<no error>" when the
 * source compiles. Operands are single bytes, which is why several tests push jumps and tables to
 * 255 or 256 and one step beyond. Exact bytes matter because each operand is a slot number, a
 * count or a distance that has to agree with the instruction that reads it.
 */
#include "ScriptTestSupport.h"

#include "script/AstNode.h"
#include "script/Scope.h"

#include <gtest/gtest.h>

namespace korvan::script::test {
namespace {

// A source and the complete text of the error it must raise; the texts are compared for equality,
// not searched.
struct ErrorCase {
    std::string source;
    std::string message;
};

// `count` copies of `statement`.
std::string Repeat(const std::string& statement, int count)
{
    std::string out;
    for (int k = 0; k < count; ++k) {
        out += statement;
    }
    return out;
}

// Some refusals are easy to take for mistakes in the table. An `if` or `else` with an empty body
// is an error, because a jump of zero bytes has no encoding. A `for` without a condition is not an
// endless loop but fails like one with an int condition. The number of arguments is checked
// against the declaration, so it also applies to imports, which have no body here.
TEST(CompilerTest, EveryCompileErrorHasItsFixedMessage)
{
    const std::vector<ErrorCase> cases = {
        {"int x; x(1);", "TypeError: 'x' is not a function."},
        {"const N = 1; N(1);", "TypeError: 'N' is not a function."},
        {"void f(int a, int b) {} f(1);", "ArgumentError: 'f' called with wrong number of arguments."},
        {"import void g(); g(1, 2);", "ArgumentError: 'g' called with wrong number of arguments."},
        {"int x; if (x) x = 1;", "'if' on a non bool value"},
        {"bool ok; if (ok) {}", "'if' case size out of range."},
        {"bool ok; int x; if (ok) x = 1; else {}", "'else' case size out of range."},
        {"int x; for (;;) x = 1;", "'for' condition is a non bool value"},
        {"int x; for (; x;) x = 1;", "'for' condition is a non bool value"},
        {"bool b; for (; b;) break;", "Not yet implemented: AST_BREAK"},
        {"bool b; for (; b;) continue;", "Not yet implemented: AST_CONTINUE"},
        {"var v; v.name;", "Not yet implemented: AST_MEMBER"},
        {"object o; o[1];", "TypeError: An expression of type 'object' can only be indexed with a string."},
        {"array a; a[\"x\"];", "TypeError: An expression of type 'array' can only be indexed with an int."},
        {"int n; n[0];", "TypeError: Cannot index an expression of type Int with an expression of type Int"},
        {"string s; s[true];", "TypeError: Cannot index an expression of type String with an expression of type Bool"},
        // A var indexed by anything but a string or an int has no element opcode.
        {"var v; var k; v[k];", "TypeError: Cannot index an expression of type Var with an expression of type Var"},
        {"var v; v[1.5] = 2;", "TypeError: Cannot index an expression of type Var with an expression of type Float"},
        {"void f() {} int x = f();", "Can't convert a void expression to type Int"},
        {"object o = [1];", "Can't convert type from Array to Object."},
        {"int n; object o; n = o;", "Can't convert type from Object to Int."},
        {"array a; a = 5;", "Can't convert type from Int to Array."},
        {"import void take(object); take(1);", "Can't convert type from Int to Object."},
        // A function name is no value: it can only be called.
        {"int f() { return 1; } int x = f;", "TypeError: 'f' is a function; it can only be called."},
        {"void f() {} f = 1;", "TypeError: 'f' is a function; it can only be called."},
        // A loop whose back jump cannot be encoded is refused.
        {"bool b; for (; b;) {}", "'for' block size out of range."},
    };
    // The source is printed on a mismatch, and EXPECT lets the remaining cases run.
    for (const auto& c : cases) {
        EXPECT_EQ(CompileError(c.source), c.message) << c.source;
    }
}

// These nodes are built by hand and given straight to the compiler, bypassing the parser: a
// reference to a name the scope does not hold, a conversion to void, and an operator number the
// compiler has no code for, which it reports as a plain number.
TEST(CompilerTest, ErrorsOnlyReachableThroughTheTree)
{
    Scope scope;
    Compiler compiler;
    EXPECT_EQ(ErrorOf([&] { compiler.EmitCode(scope, AstNode::SymbolRef(ValueType::Int, u"ghost")); }),
        "Unresolved symbol: 'ghost'");
    EXPECT_EQ(ErrorOf([&] { compiler.EmitTypeConversion(AstNode::Int(1), ValueType::Void); }),
        "Can't convert a non-void expression to void.");
    EXPECT_EQ(ErrorOf([&] { compiler.EmitCode(scope, AstNode::Simple(static_cast<Op>(200))); }),
        "Not yet implemented: 200");
}

// The jump operand of IF and ELSE is the distance less one: four bytes to skip are written as 3,
// so one byte covers 1 to 256 bytes. The sources are put together from statements of known size to
// land just on either side of that limit. Where the then-branch is followed by an ELSE, or a loop
// body by its CONTINUE, the two bytes of that instruction count as well, which leaves 254 bytes
// for the body itself.
TEST(CompilerTest, JumpDistancesAtTheirLimits)
{
    const std::string head = "bool ok; bool b; int x; ";
    // "x = 1;" is four bytes of code, "b = true;" three.
    EXPECT_EQ(CompileError(head + "if (ok) {" + Repeat("x = 1;", 63) + "b = true;}"), "<no error>"); // 255 bytes
    EXPECT_EQ(CompileError(head + "if (ok) {" + Repeat("x = 1;", 64) + "}"), "<no error>"); // 256 bytes
    // 62 times four bytes plus three times three make 257, the first size that does not fit.
    EXPECT_EQ(CompileError(head + "if (ok) {" + Repeat("x = 1;", 62) + Repeat("b = true;", 3) + "}"),
        "'if' case size out of range."); // 257 bytes
    EXPECT_EQ(CompileError(head + "if (ok) x = 1; else {" + Repeat("x = 1;", 64) + "}"), "<no error>");
    EXPECT_EQ(CompileError(head + "if (ok) x = 1; else {" + Repeat("x = 1;", 64) + "b = true;}"),
        "'else' case size out of range.");
    // With an else, the then-branch also jumps over the ELSE instruction.
    EXPECT_EQ(CompileError(head + "if (ok) {" + Repeat("x = 1;", 63) + "b = true;} else x = 2;"),
        "'if' case size out of range.");
    // Loop bodies: 254 bytes compile, 255 do not.
    EXPECT_EQ(CompileError(head + "for (; ok;) {" + Repeat("x = 1;", 62) + "x = 1; ok = false;}"),
        "'for' block size out of range.");
    // 248 + 3 + 3 bytes give 254, the largest loop body; together with CONTINUE that is 256.
    EXPECT_EQ(CompileError(head + "for (; ok;) {" + Repeat("x = 1;", 62) + "ok = false; b = true;}"),
        "<no error>");
    // The extra `b = ok;` loads and stores, four bytes more, for a body of 258.
    EXPECT_EQ(CompileError(head + "for (; ok;) {" + Repeat("x = 1;", 62) + "ok = false; b = true; b = ok;}"),
        "'for' block size out of range.");
}

// Each table is filled to its limit and then by one more. A slot number in one byte reaches 0 to
// 255, so 256 entries fit; an element count in one byte ends at 255. Without the check the 257th
// entry would wrap round to slot 0 and silently use the wrong one.
TEST(CompilerTest, OneByteTablesAreCheckedInsteadOfWrapping)
{
    // Values start at 1000 because ints from 0 to 254 are written into the code and take no
    // constant. All are different, since equal ones would share a slot.
    auto ints = [](int count) {
        std::string source = "int x; ";
        for (int k = 0; k < count; ++k) {
            source += "x = " + std::to_string(1000 + k) + ";";
        }
        return source;
    };
    EXPECT_EQ(CompileError(ints(256)), "<no error>");
    EXPECT_EQ(CompileError(ints(257)), "Too many int constants in one function (at most 256).");

    auto floats = [](int count) {
        std::string source = "float x; ";
        for (int k = 0; k < count; ++k) {
            source += "x = " + std::to_string(k) + ".5;";
        }
        return source;
    };
    EXPECT_EQ(CompileError(floats(257)), "Too many float constants in one function (at most 256).");

    // The number in each text keeps the strings distinct, so every assignment takes a new slot.
    auto strings = [](int count) {
        std::string source = "string x; ";
        for (int k = 0; k < count; ++k) {
            source += "x = \"s" + std::to_string(k) + "\";";
        }
        return source;
    };
    EXPECT_EQ(CompileError(strings(256)), "<no error>");
    EXPECT_EQ(CompileError(strings(257)), "Too many string constants in one function (at most 256).");

    // The limit applies to one type at a time, so all the variables are ints.
    auto locals = [](int count) {
        std::string source;
        for (int k = 0; k < count; ++k) {
            source += "int v" + std::to_string(k) + " = 1;";
        }
        return source;
    };
    EXPECT_EQ(CompileError(locals(256)), "<no error>");
    EXPECT_EQ(CompileError(locals(257)), "Too many locals of type Int in one function (at most 256).");

    // Each import is also called, because a function that is only declared takes no slot in the
    // table.
    auto callees = [](int count) {
        std::string source;
        for (int k = 0; k < count; ++k) {
            source += "import void h" + std::to_string(k) + "(); h" + std::to_string(k) + "();";
        }
        return source;
    };
    EXPECT_EQ(CompileError(callees(256)), "<no error>");
    EXPECT_EQ(CompileError(callees(257)), "Too many called functions in one function (at most 256).");

    // The first element stands in the opening text, so the loop starts at 1 and `count` is the
    // total. Zeros need no constant slots, so no other limit gets in the way.
    auto elements = [](int count) {
        std::string source = "array a = [0";
        for (int k = 1; k < count; ++k) {
            source += ", 0";
        }
        return source + "];";
    };
    EXPECT_EQ(CompileError(elements(255)), "<no error>");
    EXPECT_EQ(CompileError(elements(256)), "Too many elements in one array literal (at most 255).");

    // The keys are string constants, and 256 of them still fit their table. The error at 256 pairs
    // therefore comes from the entry count alone.
    auto pairs = [](int count) {
        std::string source = "object o = {k0: 0";
        for (int k = 1; k < count; ++k) {
            source += ", k" + std::to_string(k) + ": 0";
        }
        return source + "};";
    };
    EXPECT_EQ(CompileError(pairs(255)), "<no error>");
    EXPECT_EQ(CompileError(pairs(256)), "Too many entries in one object literal (at most 255).");
}

// A source and every byte the module's own code must consist of.
struct EmitCase {
    std::string source;
    std::vector<uint8_t> code;
};

// Worked examples of the encoding. An int up to 254 follows I_U8 directly, while 255 and -1 go to
// the constant table. A conversion between plain types passes through var: `float f = 1` becomes
// I_U8 1, I_TO_V, V_TO_F. There is no opcode for `<=` in the result, so `a <= 3` is emitted as `a
// > 3` followed by B_NOT. When a var is indexed, the key is pushed first and the conversion to
// object or array comes after it, chosen by the type of the key.
TEST(CompilerTest, EmitsTheExactBytecode)
{
    // Slots are counted per type and in order of first use. For callees the first call counts, not
    // the declaration: with `b(); a(); b();` b gets 0 and a gets 1, although a was declared first.
    // In the `for` case the step `i = i + 1` takes seven bytes and CONTINUE two, so IF must skip
    // nine and carries 8.
    const std::vector<EmitCase> cases = {
        {"", {}},
        {"int x = 254;", Code({Op::I_U8, 254, Op::I_STORE, 0})},
        {"int x = 255;", Code({Op::I_CONST, 0, Op::I_STORE, 0})},
        {"int x = -1;", Code({Op::I_CONST, 0, Op::I_STORE, 0})},
        {"int x = 0;", Code({Op::I_U8, 0, Op::I_STORE, 0})},
        {"bool b = true; b = false;", Code({Op::B_TRUE, Op::B_STORE, 0, Op::B_FALSE, Op::B_STORE, 0})},
        {"var v = null;", Code({Op::V_NULL, Op::V_STORE, 0})},
        {"float f = 1;", Code({Op::I_U8, 1, Op::I_TO_V, Op::V_TO_F, Op::F_STORE, 0})},
        {"string s = true;", Code({Op::B_TRUE, Op::B_TO_V, Op::V_TO_S, Op::S_STORE, 0})},
        {"var v = 2.5;", Code({Op::F_CONST, 0, Op::F_TO_V, Op::V_STORE, 0})},
        {"var v; int n = v;", Code({Op::V_LOAD, 0, Op::V_TO_I, Op::I_STORE, 0})},
        {"var v; object o = v; array a = v;",
            Code({Op::V_LOAD, 0, Op::V_TO_O, Op::O_STORE, 0, Op::V_LOAD, 0, Op::V_TO_A, Op::A_STORE, 0})},
        {"int a; int b; a = b;", Code({Op::I_LOAD, 1, Op::I_STORE, 0})},
        {"int a; a = a * 2 + 1;",
            Code({Op::I_LOAD, 0, Op::I_U8, 2, Op::I_MUL, Op::I_U8, 1, Op::I_ADD, Op::I_STORE, 0})},
        {"int a; bool b = a <= 3;", Code({Op::I_LOAD, 0, Op::I_U8, 3, Op::I_GT, Op::B_NOT, Op::B_STORE, 0})},
        {"string s; s = s + \"a\"; s = \"a\";",
            Code({Op::S_LOAD, 0, Op::S_CONST, 0, Op::S_ADD, Op::S_STORE, 0, Op::S_CONST, 0, Op::S_STORE, 0})},
        // The last statement's value stays; earlier ones are popped.
        {"int a; a + 1; a + 2;", Code({Op::I_LOAD, 0, Op::I_U8, 1, Op::I_ADD, Op::I_POP, Op::I_LOAD, 0, Op::I_U8, 2, Op::I_ADD})},
        {"var v; v[\"k\"] = 1;",
            Code({Op::V_LOAD, 0, Op::S_CONST, 0, Op::V_TO_O, Op::I_U8, 1, Op::I_TO_V, Op::O_SET})},
        {"var v; v[0];", Code({Op::V_LOAD, 0, Op::I_U8, 0, Op::V_TO_A, Op::A_GET})},
        {"var v; v[0]; v[\"a\"];",
            Code({Op::V_LOAD, 0, Op::I_U8, 0, Op::V_TO_A, Op::A_GET, Op::V_POP, Op::V_LOAD, 0, Op::S_CONST, 0,
                Op::V_TO_O, Op::O_GET})},
        {"array a; a[2] = \"x\";", Code({Op::A_LOAD, 0, Op::I_U8, 2, Op::S_CONST, 0, Op::S_TO_V, Op::A_SET})},
        {"object o; int n = o.count;",
            Code({Op::O_LOAD, 0, Op::S_CONST, 0, Op::O_GET, Op::V_TO_I, Op::I_STORE, 0})},
        {"array a; int n = a.length as int;", Code({Op::A_LOAD, 0, Op::A_LEN, Op::I_STORE, 0})},
        {"string s; var n = s.length;", Code({Op::S_LOAD, 0, Op::S_LEN, Op::I_TO_V, Op::V_STORE, 0})},
        {"object o = {a: 1, \"b c\": \"x\"};",
            Code({Op::S_CONST, 0, Op::I_U8, 1, Op::I_TO_V, Op::S_CONST, 1, Op::S_CONST, 2, Op::S_TO_V, Op::O_NEW, 2,
                Op::O_STORE, 0})},
        {"object o = {};", Code({Op::O_NEW, 0, Op::O_STORE, 0})},
        {"array a = [true, null];", Code({Op::B_TRUE, Op::B_TO_V, Op::V_NULL, Op::A_NEW, 2, Op::A_STORE, 0})},
        {"string s = JsonStringify(5);", Code({Op::I_U8, 5, Op::I_TO_V, Op::V_TO_JSON, Op::S_STORE, 0})},
        {"string t; var v = JsonParse(t);", Code({Op::S_LOAD, 0, Op::S_PARSE_JSON, Op::V_STORE, 0})},
        {"bool ok; int x; if (ok) x = 1;", Code({Op::B_LOAD, 0, Op::IF, 3, Op::I_U8, 1, Op::I_STORE, 0})},
        {"bool ok; int x; if (ok) x = 1; else x = 2;",
            Code({Op::B_LOAD, 0, Op::IF, 5, Op::I_U8, 1, Op::I_STORE, 0, Op::ELSE, 3, Op::I_U8, 2, Op::I_STORE, 0})},
        {"bool ok; int x; if (!ok) x = 1;",
            Code({Op::B_LOAD, 0, Op::B_NOT, Op::IF, 3, Op::I_U8, 1, Op::I_STORE, 0})},
        {"int i; for (i = 0; i < 3; i = i + 1) {}",
            Code({Op::I_U8, 0, Op::I_STORE, 0, Op::I_LOAD, 0, Op::I_U8, 3, Op::I_LT, Op::IF, 8, Op::I_LOAD, 0, Op::I_U8,
                1, Op::I_ADD, Op::I_STORE, 0, Op::CONTINUE, 9})},
        {"import int twice(int); int r = twice(4);", Code({Op::I_U8, 4, Op::CALL, 0, Op::I_STORE, 0})},
        {"import void a(); import void b(); b(); a(); b();",
            Code({Op::CALL, 0, Op::CALL, 1, Op::CALL, 0})},
        {"import void f(float, string); f(1, 2);",
            Code({Op::I_U8, 1, Op::I_TO_V, Op::V_TO_F, Op::I_U8, 2, Op::I_TO_V, Op::V_TO_S, Op::CALL, 0})},
        {"int f() { return 7; } int x = f();", Code({Op::CALL, 0, Op::I_STORE, 0})},
    };
    for (const auto& c : cases) {
        const auto module = Compiler::FromSource(c.source);
        // An ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(module->op.has_value()) << c.source;
        EXPECT_EQ(*module->op, c.code) << c.source;
    }
}

// The text "t" is used both in f and in the module, and each keeps its own copy; inside one
// function a repeated constant reuses its slot. The floats show that the lookup cannot rely on ==,
// which treats 0.0 and -0.0 as equal and would lose the sign.
TEST(CompilerTest, ConstantPoolsAreSharedWithinAFunctionOnly)
{
    const auto module = Compiler::FromSource(
        "void f() { string s = \"t\"; s = \"u\"; s = \"t\"; } string u = \"t\"; int big = 1000; big = 1000; "
        "float g = 0.0; g = -0.0; f();");
    ASSERT_TRUE(module->consts);
    ASSERT_EQ(module->consts->s.size(), 1u);
    EXPECT_EQ(Utf8(module->consts->s[0]), "t");
    EXPECT_EQ(module->consts->i, std::vector<int32_t>{1000});
    // 0.0 and -0.0 are different constants.
    EXPECT_EQ(module->consts->f.size(), 2u);
    ASSERT_EQ(module->functions.size(), 1u);
    const auto& f = module->functions[0];
    EXPECT_EQ(f->name, "f");
    ASSERT_TRUE(f->consts);
    ASSERT_EQ(f->consts->s.size(), 2u);
    EXPECT_TRUE(f->consts->i.empty());
    // The third assignment goes back to slot 0, where "t" already stands.
    EXPECT_EQ(*f->op, Code({Op::S_CONST, 0, Op::S_STORE, 0, Op::S_CONST, 1, Op::S_STORE, 0, Op::S_CONST, 0,
                          Op::S_STORE, 0}));
}

// Follows a function nested in another one. Each record lists only the functions it calls itself:
// the module lists outer, and outer lists inner.
TEST(CompilerTest, FunctionRecordsAreFilled)
{
    const auto module = Compiler::FromSource(
        "void outer() { int inner(int a) { return a; } int x = inner(2); } import float host(bool); outer();");
    EXPECT_EQ(module->name, "__module");
    EXPECT_EQ(module->resultType, ValueType::Void);
    // The only number, 2, is written into the code, so no constant table is created at all.
    EXPECT_FALSE(module->consts);
    ASSERT_EQ(module->functions.size(), 1u);
    const auto& outer = module->functions[0];
    EXPECT_EQ(*outer->op, Code({Op::I_U8, 2, Op::CALL, 0, Op::I_STORE, 0}));
    // Just `x`; the argument of inner is counted in inner's own record.
    EXPECT_EQ(outer->localCounts[1], 1);
    ASSERT_EQ(outer->functions.size(), 1u);
    const auto& inner = outer->functions[0];
    EXPECT_EQ(inner->name, "inner");
    EXPECT_EQ(inner->arguments, std::vector<ValueType>{ValueType::Int});
    EXPECT_EQ(*inner->op, Code({Op::I_LOAD, 0, Op::RETURN}));
    EXPECT_FALSE(inner->consts);
    EXPECT_TRUE(inner->functions.empty());
    // The import is declared but never called, so the module's table does not list it.
    EXPECT_EQ(module->FindCallee("host"), nullptr);
    // Found although the module's own table does not contain it, so the search also goes down into
    // the tables of the called functions.
    EXPECT_EQ(module->FindCallee("inner"), inner);
}

// Blank source still gives a module whose code is present but empty, which differs from an `op`
// without a value.
TEST(CompilerTest, EmptySourceCompilesToEmptyCode)
{
    const auto module = Compiler::FromSource("   ");
    ASSERT_TRUE(module->op.has_value());
    EXPECT_TRUE(module->op->empty());
    EXPECT_EQ(module->localCounts, TypeCounts{});
}

} // namespace
} // namespace korvan::script::test
