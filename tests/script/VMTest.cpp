/*
 * Runs hand-written bytecode and checks the values, errors and counters it leaves behind. Operands
 * go onto per-type stacks through StackPush, Execute runs the bytes, and results come off through
 * the Pop calls; the stacks outlive a run, so values can carry over from one Execute to the next.
 * Fields such as spi and spb index the top value of a stack, with -1 for empty, so checking them
 * shows that an instruction consumed its operands. Later tests cover the check made before a run,
 * called functions and the instruction budget, and the last block checks the OpHelper tables.
 */
#include "ScriptTestSupport.h"

#include "script/ObjectMap.h"
#include "script/OpHelper.h"
#include "script/ValueSet.h"
#include "script/VM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvan::script::test {
namespace {

constexpr int32_t INT_MIN_VALUE = std::numeric_limits<int32_t>::min();
constexpr int32_t INT_MAX_VALUE = std::numeric_limits<int32_t>::max();

// Passes no function table, so a CALL run through here has no valid callee index.
void Exec(VM& vm, const std::vector<uint8_t>& code, const ValueSet* consts = nullptr)
{
    vm.Execute(code, consts, nullptr);
}

// Tests keep the returned handle as well as pushing it, so they can see changes that instructions
// make to the shared array in place.
Array MakeArray(std::vector<Var> items)
{
    return std::make_shared<std::vector<Var>>(std::move(items));
}

// The value a is pushed before b, so it is the left operand: I_SUB gives a - b.
struct IntCase {
    Op op;
    int32_t a;
    int32_t b;
    int32_t result;
};

// Overflow wraps to 32 bits: 65536 * 65536 is 2^32, whose low 32 bits are 0. Division truncates
// toward zero, so -7 / 2 gives -3, and a zero divisor gives 0. The smallest int divided by -1 is
// undefined in plain C++ because the quotient does not fit; here it must give the smallest int
// again.
TEST(VMTest, IntArithmeticWrapsAndDividesSafely)
{
    const std::vector<IntCase> cases = {
        {Op::I_DIV, 7, 0, 0},
        {Op::I_DIV, -7, 2, -3},
        {Op::I_DIV, 7, -2, -3},
        {Op::I_DIV, INT_MIN_VALUE, -1, INT_MIN_VALUE},
        {Op::I_DIV, INT_MIN_VALUE, 0, 0},
        {Op::I_DIV, INT_MIN_VALUE, 1, INT_MIN_VALUE},
        {Op::I_ADD, INT_MAX_VALUE, 1, INT_MIN_VALUE},
        {Op::I_SUB, INT_MIN_VALUE, 1, INT_MAX_VALUE},
        {Op::I_MUL, 65536, 65536, 0},
        {Op::I_MUL, INT_MIN_VALUE, -1, INT_MIN_VALUE},
        {Op::I_MUL, -3, 4, -12},
    };
    for (const auto& c : cases) {
        VM vm;
        vm.StackPush(c.a);
        vm.StackPush(c.b);
        Exec(vm, Code({c.op}));
        // Two ints went in and one must remain, so the top index is 0.
        EXPECT_EQ(vm.spi, 0) << OpName(c.op);
        EXPECT_EQ(vm.PopInt(), c.result) << OpName(c.op) << " " << c.a << " " << c.b;
    }
    VM vm;
    // The smallest int has no positive counterpart in 32 bits, so negating it wraps back to
    // itself.
    vm.StackPush(INT_MIN_VALUE);
    Exec(vm, Code({Op::I_NEG}));
    EXPECT_EQ(vm.PopInt(), INT_MIN_VALUE);
}

TEST(VMTest, FloatsFollowIeee)
{
    // The same VM serves the three runs; each result is popped before the next pair of operands
    // goes on.
    VM vm;
    vm.StackPush(1.0f);
    vm.StackPush(0.0f);
    Exec(vm, Code({Op::F_DIV}));
    EXPECT_TRUE(std::isinf(vm.PopFloat()));
    vm.StackPush(0.0f);
    vm.StackPush(0.0f);
    Exec(vm, Code({Op::F_DIV}));
    EXPECT_TRUE(std::isnan(vm.PopFloat()));
    vm.StackPush(1.5f);
    vm.StackPush(2.0f);
    // F_NEG works on the product that F_MUL left on top: 1.5 * 2 = 3, then -3.
    Exec(vm, Code({Op::F_MUL, Op::F_NEG}));
    EXPECT_EQ(vm.PopFloat(), -3.0f);
}

struct CompareCase {
    std::vector<uint8_t> code;
    bool result;
};

TEST(VMTest, ComparisonsAndLogic)
{
    // Operands come from the code itself: I_U8 pushes the byte after it, so the first row compares
    // 1 < 2 with the earlier push on the left.
    const std::vector<CompareCase> cases = {
        {Code({Op::I_U8, 1, Op::I_U8, 2, Op::I_LT}), true},
        {Code({Op::I_U8, 2, Op::I_U8, 2, Op::I_LT}), false},
        {Code({Op::I_U8, 3, Op::I_U8, 2, Op::I_GT}), true},
        {Code({Op::I_U8, 3, Op::I_U8, 3, Op::I_EQ}), true},
        {Code({Op::B_TRUE, Op::B_FALSE, Op::B_AND}), false},
        {Code({Op::B_TRUE, Op::B_FALSE, Op::B_OR}), true},
        {Code({Op::B_TRUE, Op::B_TRUE, Op::B_XOR}), false},
        {Code({Op::B_TRUE, Op::B_FALSE, Op::B_XOR}), true},
        {Code({Op::B_FALSE, Op::B_FALSE, Op::B_EQ}), true},
        {Code({Op::B_TRUE, Op::B_NOT}), false},
    };
    for (const auto& c : cases) {
        VM vm;
        Exec(vm, c.code);
        EXPECT_EQ(vm.spb, 0);
        // The rows end in the opcode under test, so the last byte names the case when a check
        // fails.
        EXPECT_EQ(vm.PopBool(), c.result) << OpName(static_cast<Op>(c.code.back()));
        // A comparison must take both ints; rows that use bools leave this stack empty from the
        // start.
        EXPECT_EQ(vm.spi, -1);
    }
    VM vm;
    // NaN is not equal to anything, itself included, so comparing the two values bit by bit would
    // fail here.
    vm.StackPush(std::nanf(""));
    vm.StackPush(std::nanf(""));
    Exec(vm, Code({Op::F_EQ}));
    EXPECT_FALSE(vm.PopBool());
}

TEST(VMTest, StringOperations)
{
    // Start goes on before count. The text has a stack of its own, so its place in the push order
    // does not matter.
    auto sub = [](String text, int32_t start, int32_t count) {
        VM vm;
        vm.StackPush(start);
        vm.StackPush(count);
        vm.StackPush(std::move(text));
        Exec(vm, Code({Op::S_SUB}));
        EXPECT_EQ(vm.spi, -1);
        return Utf8(vm.PopString());
    };
    // A negative start counts from the end: 5 - 3 = 2, so two characters from index 2 give ll. A
    // start further back than the text is long, such as -10, clamps to 0, an overlong count stops
    // at the end, and a zero or negative count gives an empty text.
    EXPECT_EQ(sub(Str("hello"), -3, 2), "ll");
    EXPECT_EQ(sub(Str("hello"), 5, 1), "");
    EXPECT_EQ(sub(Str("hello"), 1, 100), "ello");
    EXPECT_EQ(sub(Str("hello"), -10, 2), "he");
    EXPECT_EQ(sub(Str("hello"), 0, 0), "");
    EXPECT_EQ(sub(Str("hello"), 2, -1), "");
    EXPECT_EQ(sub(nullptr, 0, 1), "");

    VM vm;
    vm.StackPush(String());
    vm.StackPush(String());
    Exec(vm, Code({Op::S_EQ}));
    EXPECT_TRUE(vm.PopBool());
    EXPECT_EQ(vm.sps, -1);

    // Null and empty are different values to S_EQ, although S_LEN gives 0 for null and S_ADD
    // treats it as empty text.
    vm.StackPush(String());
    vm.StackPush(Str(""));
    Exec(vm, Code({Op::S_EQ}));
    EXPECT_FALSE(vm.PopBool());

    vm.StackPush(String());
    Exec(vm, Code({Op::S_LEN}));
    EXPECT_EQ(vm.PopInt(), 0);

    vm.StackPush(Str("\xC3\x84rger \xF0\x9F\x98\x80"));
    Exec(vm, Code({Op::S_LEN}));
    EXPECT_EQ(vm.PopInt(), 8); // code units: the emoji takes two

    vm.StackPush(String());
    vm.StackPush(Str("a"));
    Exec(vm, Code({Op::S_ADD}));
    EXPECT_EQ(Utf8(vm.PopString()), "a");
    // Two nulls join to an empty string, not to null, which Utf8 would show as <null>.
    vm.StackPush(String());
    vm.StackPush(String());
    Exec(vm, Code({Op::S_ADD}));
    EXPECT_EQ(Utf8(vm.PopString()), "");

    vm.StackPush(Str("\xC3\x80" "bC\xCE\xA3"));
    // S_DUP leaves the original under the lowered copy, and the S_TOUPPER run below works on that
    // original.
    Exec(vm, Code({Op::S_DUP, Op::S_TOLOWER}));
    EXPECT_EQ(Utf8(vm.PopString()), "\xC3\xA0" "bc\xCF\x83");
    Exec(vm, Code({Op::S_TOUPPER}));
    EXPECT_EQ(Utf8(vm.PopString()), "\xC3\x80" "BC\xCE\xA3");

    vm.StackPush(Str("skateboard"));
    vm.StackPush(Str("skate"));
    Exec(vm, Code({Op::S_STARTSWITH}));
    EXPECT_TRUE(vm.PopBool());
    vm.StackPush(Str("skateboard"));
    vm.StackPush(Str("skate"));
    Exec(vm, Code({Op::S_ENDSWITH}));
    EXPECT_FALSE(vm.PopBool());

    // Case mapping raises an error for null, unlike length and joining.
    EXPECT_EQ(ErrorOf([&] {
        vm.StackPush(String());
        Exec(vm, Code({Op::S_TOUPPER}));
    }), "Null string used with S_TOUPPER.");
}

TEST(VMTest, Conversions)
{
    // Uses a fresh VM for each value, so one that raises an error leaves nothing behind for the
    // next.
    auto toInt = [](Var value) {
        VM vm;
        vm.StackPush(std::move(value));
        Exec(vm, Code({Op::V_TO_I}));
        return vm.PopInt();
    };
    // Halves round to the even neighbour: 2.5 gives 2 but 3.5 gives 4. Other fractions go to the
    // nearest whole number, so 12.7 gives 13.
    EXPECT_EQ(toInt(Var(2.5f)), 2);
    EXPECT_EQ(toInt(Var(3.5f)), 4);
    EXPECT_EQ(toInt(Var(-2.5f)), -2);
    EXPECT_EQ(toInt(Var::FromDouble(12.7)), 13);
    // Text may have spaces around it but must be a whole number: 1.5 as text is refused below,
    // although a float with a fraction is rounded.
    EXPECT_EQ(toInt(Var(Str("12"))), 12);
    EXPECT_EQ(toInt(Var(Str("  -7 "))), -7);
    EXPECT_EQ(toInt(Var()), 0);
    EXPECT_EQ(toInt(Var(true)), 1);
    EXPECT_EQ(toInt(Var::FromLong(-2147483648LL)), INT_MIN_VALUE);
    EXPECT_EQ(ErrorOf([&] { toInt(Var(Str("1.5"))); }), "Cannot convert the text '1.5' to Int.");
    // 1 << 40 does not fit 32 bits and must raise an error, not be cut down to its low bits, which
    // are 0.
    EXPECT_EQ(ErrorOf([&] { toInt(Var::FromLong(1LL << 40)); }), "The number 1099511627776 is out of range for Int.");
    EXPECT_EQ(ErrorOf([&] { toInt(Var::FromDouble(3e9)); }), "The number 3e+09 is out of range for Int.");
    EXPECT_EQ(ErrorOf([&] { toInt(Var(MakeArray({}))); }), "Cannot convert an array to Int.");

    EXPECT_TRUE(Var(Str("  TRUE ")).ToBool());
    EXPECT_FALSE(Var(Str("false")).ToBool());
    EXPECT_FALSE(Var(0.0f).ToBool());
    EXPECT_TRUE(Var::FromLong(-1).ToBool());
    EXPECT_EQ(ErrorOf([] { Var(Str("yes")).ToBool(); }), "Cannot convert the text 'yes' to Bool.");
    EXPECT_EQ(ErrorOf([] { Var(std::make_shared<ObjectMap>()).ToBool(); }), "Cannot convert an object to Bool.");

    // Float text uses a point and may have an exponent, so 1.5e2 is 150. A comma is refused, and
    // so is the hexadecimal form, which strtof would accept.
    EXPECT_EQ(Var(Str("1.5e2")).ToFloat(), 150.0f);
    EXPECT_EQ(Var(Str(" -.5 ")).ToFloat(), -0.5f);
    EXPECT_EQ(Var::FromLong(3).ToFloat(), 3.0f);
    EXPECT_EQ(ErrorOf([] { Var(Str("1,5")).ToFloat(); }), "Cannot convert the text '1,5' to Float.");
    EXPECT_EQ(ErrorOf([] { Var(Str("0x10")).ToFloat(); }), "Cannot convert the text '0x10' to Float.");

    EXPECT_EQ(Unicode::ToUtf8(Var().ToText()), "");
    EXPECT_EQ(Unicode::ToUtf8(Var(true).ToText()), "True");
    EXPECT_EQ(Unicode::ToUtf8(Var(-12).ToText()), "-12");
    EXPECT_EQ(Unicode::ToUtf8(Var(1.5f).ToText()), "1.5");
    EXPECT_EQ(Unicode::ToUtf8(Var(0.1f).ToText()), "0.1");
    // In size this is 2^53 + 1, which a double cannot hold, so the digits survive only if a Long
    // is written without passing through one.
    EXPECT_EQ(Unicode::ToUtf8(Var::FromLong(-9007199254740993LL).ToText()), "-9007199254740993");
    EXPECT_EQ(Unicode::ToUtf8(Var::FromDouble(0.25).ToText()), "0.25");
    EXPECT_EQ(Unicode::ToUtf8(Var(std::numeric_limits<float>::infinity()).ToText()), "Infinity");
    // Text written for a float reads back as the same float.
    EXPECT_EQ(Var(Var(1.0e-7f).ToString()).ToFloat(), 1.0e-7f);

    // Containers convert to containers only when they hold one.
    const Array items = MakeArray({Var(1)});
    VM vm;
    vm.StackPush(Var(items));
    // The copy on top holds an array, so V_TO_O gives an empty object, not null and not an error.
    // V_TO_A then converts the var left below and must yield the very same array, since the
    // comparison is of pointers.
    Exec(vm, Code({Op::V_DUP, Op::V_TO_O, Op::V_TO_A}));
    EXPECT_EQ(vm.PopArray(), items);
    const Object made = vm.PopObject();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Size(), 0u);
    // A null string becomes a null var.
    vm.StackPush(String());
    Exec(vm, Code({Op::S_TO_V}));
    EXPECT_TRUE(vm.PopVar().IsNull());
}

TEST(VMTest, ObjectOperations)
{
    VM vm;
    vm.StackPush(Str("a"));
    vm.StackPush(Var(1));
    vm.StackPush(Str("b"));
    vm.StackPush(Var(2));
    // O_NEW takes its pair count from the operand: two keys come off the string stack and two
    // values off the var stack. The object lists them in push order, a before b.
    Exec(vm, Code({Op::O_NEW, 2}));
    EXPECT_EQ(vm.sps, -1);
    EXPECT_EQ(vm.spv, -1);
    // The handle stays with the test, so the object can be pushed again for each later run and its
    // changes add up.
    const Object object = vm.PopObject();
    ASSERT_EQ(object->Keys(), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(object->Get(u"b").AsInt(), 2);

    vm.StackPush(object);
    vm.StackPush(Str("missing"));
    Exec(vm, Code({Op::O_GET}));
    EXPECT_TRUE(vm.PopVar().IsNull());

    // O_SET adds c after b and O_DEL removes a, which is why the keys read b, c further down.
    vm.StackPush(object);
    vm.StackPush(Str("c"));
    vm.StackPush(Var(Str("x")));
    Exec(vm, Code({Op::O_SET}));
    vm.StackPush(object);
    vm.StackPush(Str("a"));
    Exec(vm, Code({Op::O_DEL}));
    vm.StackPush(object);
    vm.StackPush(Str("a"));
    Exec(vm, Code({Op::O_HAS}));
    EXPECT_FALSE(vm.PopBool());
    vm.StackPush(object);
    Exec(vm, Code({Op::O_KEYS}));
    const Array keys = vm.PopArray();
    ASSERT_EQ(keys->size(), 2u);
    EXPECT_EQ(Utf8((*keys)[0].AsString()), "b");
    EXPECT_EQ(Utf8((*keys)[1].AsString()), "c");
    // O_SET and O_DEL push no result; a leftover on one of these stacks would show here.
    EXPECT_TRUE(vm.spo == -1 && vm.sps == -1 && vm.spv == -1);

    // The same key twice is an error, not a silent overwrite of the first value.
    EXPECT_EQ(ErrorOf([] {
        VM twice;
        twice.StackPush(Str("k"));
        twice.StackPush(Var(1));
        twice.StackPush(Str("k"));
        twice.StackPush(Var(2));
        Exec(twice, Code({Op::O_NEW, 2}));
    }), "Repeated key 'k' in a new object.");
    EXPECT_EQ(ErrorOf([] {
        VM absent;
        absent.StackPush(Object());
        absent.StackPush(Str("k"));
        Exec(absent, Code({Op::O_GET}));
    }), "Null object used with O_GET.");
}

TEST(VMTest, ArrayOperations)
{
    VM vm;
    const Array items = MakeArray({});
    vm.StackPush(items);
    // Index 3 on an empty array grows it to 4 elements, filling 0 to 2 with null vars.
    vm.StackPush(3);
    vm.StackPush(Var(7));
    Exec(vm, Code({Op::A_SET}));
    ASSERT_EQ(items->size(), 4u);
    EXPECT_TRUE((*items)[0].IsNull() && (*items)[1].IsNull() && (*items)[2].IsNull());
    EXPECT_EQ((*items)[3].AsInt(), 7);

    // A negative index discards the value.
    vm.StackPush(items);
    vm.StackPush(-1);
    vm.StackPush(Var(8));
    Exec(vm, Code({Op::A_SET}));
    EXPECT_EQ(items->size(), 4u);
    EXPECT_EQ(vm.spv, -1);

    // Reading outside the array, at -1 or at the length 4, gives a null var and raises no error.
    vm.StackPush(items);
    vm.StackPush(-1);
    Exec(vm, Code({Op::A_GET}));
    EXPECT_TRUE(vm.PopVar().IsNull());
    vm.StackPush(items);
    vm.StackPush(4);
    Exec(vm, Code({Op::A_GET}));
    EXPECT_TRUE(vm.PopVar().IsNull());
    vm.StackPush(items);
    vm.StackPush(3);
    Exec(vm, Code({Op::A_GET}));
    EXPECT_EQ(vm.PopVar().AsInt(), 7);

    vm.StackPush(items);
    // The push makes 5 elements, and A_POP_V takes the 9 off again, so the slice below sees 4.
    vm.StackPush(Var(9));
    Exec(vm, Code({Op::A_PUSH_V}));
    vm.StackPush(items);
    Exec(vm, Code({Op::A_LEN}));
    EXPECT_EQ(vm.PopInt(), 5);
    vm.StackPush(items);
    Exec(vm, Code({Op::A_POP_V}));
    EXPECT_EQ(vm.PopVar().AsInt(), 9);

    vm.StackPush(items);
    // Start 2 and count 2 pick the elements at 2 and 3, which are null and 7.
    vm.StackPush(2);
    vm.StackPush(2);
    Exec(vm, Code({Op::A_SLICE}));
    const Array slice = vm.PopArray();
    ASSERT_EQ(slice->size(), 2u);
    EXPECT_EQ((*slice)[1].AsInt(), 7);
    EXPECT_EQ(vm.spi, -1);

    vm.StackPush(items);
    // Start 0 and count 3 remove the three nulls and leave just the 7.
    vm.StackPush(0);
    vm.StackPush(3);
    Exec(vm, Code({Op::A_REMOVE_AT}));
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ((*items)[0].AsInt(), 7);

    // Inserting an array into itself doubles it.
    vm.StackPush(items);
    // Index 1 equals the length here, so inserting at the end is allowed. Source and target are
    // the same array, so reading the source while the target grows would go through invalidated
    // iterators.
    vm.StackPush(1);
    vm.StackPush(items);
    Exec(vm, Code({Op::A_INSERT_AT}));
    EXPECT_EQ(items->size(), 2u);
    EXPECT_TRUE(vm.spa == -1 && vm.spi == -1);

    const Array empty = MakeArray({});
    vm.StackPush(empty);
    Exec(vm, Code({Op::A_POP_V}));
    EXPECT_TRUE(vm.PopVar().IsNull());

    // Unlike A_GET, the range instructions raise an error when they reach outside: 1 + 5 goes past
    // the 2 elements left after the insert.
    EXPECT_EQ(ErrorOf([&] {
        vm.StackPush(items);
        vm.StackPush(1);
        vm.StackPush(5);
        Exec(vm, Code({Op::A_SLICE}));
    }), "A_SLICE: range 1, 5 lies outside an array of 2 elements.");
    EXPECT_EQ(ErrorOf([&] {
        VM other;
        other.StackPush(items);
        other.StackPush(-1);
        other.StackPush(1);
        Exec(other, Code({Op::A_REMOVE_AT}));
    }), "A_REMOVE_AT: range -1, 1 lies outside an array of 2 elements.");
    EXPECT_EQ(ErrorOf([&] {
        VM other;
        other.StackPush(items);
        // Length 2 would still be a valid insert position; 3 is the first that is not.
        other.StackPush(3);
        other.StackPush(empty);
        Exec(other, Code({Op::A_INSERT_AT}));
    }), "A_INSERT_AT: index 3 lies outside an array of 2 elements.");
}

TEST(VMTest, ArrayGrowthIsCapped)
{
    const Array items = MakeArray({});
    VM vm;
    vm.StackPush(items);
    vm.StackPush(INT_MAX_VALUE);
    vm.StackPush(Var(1));
    // The limit has to be checked before the array grows, since the array must still be empty
    // after the error.
    EXPECT_EQ(ErrorOf([&] { Exec(vm, Code({Op::A_SET})); }), "Array longer than the limit of 1048576 elements.");
    EXPECT_TRUE(items->empty());

    VM edge;
    edge.StackPush(items);
    // The last index allowed gives exactly the maximum length, 1048575 + 1 = 1048576, and the push
    // after it is refused.
    edge.StackPush(static_cast<int32_t>(VM::MAX_ARRAY_LENGTH - 1));
    edge.StackPush(Var(1));
    Exec(edge, Code({Op::A_SET}));
    EXPECT_EQ(items->size(), VM::MAX_ARRAY_LENGTH);
    edge.StackPush(items);
    edge.StackPush(Var(2));
    EXPECT_EQ(ErrorOf([&] { Exec(edge, Code({Op::A_PUSH_V})); }), "Array longer than the limit of 1048576 elements.");
    VM doubling;
    doubling.StackPush(items);
    doubling.StackPush(0);
    // Inserting the full array into itself would give 2097152 elements.
    doubling.StackPush(items);
    EXPECT_EQ(ErrorOf([&] { Exec(doubling, Code({Op::A_INSERT_AT})); }),
        "Array longer than the limit of 1048576 elements.");
}

TEST(VMTest, DeeplyNestedContainersAreFreedWithoutRecursion)
{
    // This many levels would exhaust the native stack if each level freed the next.
    constexpr int DEPTH = 300000;
    // The last three counts give one local each for objects, arrays and vars.
    VM vm(TypeCounts{0, 0, 0, 0, 1, 1, 1});
    Array chain = MakeArray({Var(1)});
    for (int k = 0; k < DEPTH; ++k) {
        Array outer = MakeArray({});
        // Moving instead of copying leaves each level with a single owner, so dropping the
        // outermost one sets off the release of the whole chain.
        outer->push_back(Var(std::move(chain)));
        // Every tenth level is an object, with a shared leaf beside it.
        if (k % 10 == 0) {
            // Wrapping the array in an object, and that object in a new array, makes the release
            // pass through both kinds of container.
            auto wrapper = std::make_shared<ObjectMap>();
            wrapper->Set(u"next", Var(std::move(outer)));
            outer = MakeArray({Var(Object(std::move(wrapper)))});
        }
        chain = std::move(outer);
    }
    const Array shared = MakeArray({Var(7)});
    // The leaf now has two owners, this test and the outermost array. Its count must fall back to
    // 1 once the chain is gone, which shows that the release gave up the reference without
    // destroying the leaf.
    chain->push_back(Var(shared));
    vm.locals->a[0] = chain;
    vm.locals->v[0] = Var(chain);
    // Three handles hold the outermost array. They are dropped one by one, and the var local goes
    // last, so clearing it is what frees the chain.
    chain.reset();
    vm.locals->a[0].reset();
    vm.locals->v[0] = Var();
    // What others still hold survives.
    EXPECT_EQ(shared.use_count(), 1);
    EXPECT_EQ((*shared)[0].AsInt(), 7);
}

TEST(VMTest, JsonOpcodes)
{
    VM vm;
    // The round trip has to keep the key order, b before a, as well as the null and the fraction.
    vm.StackPush(Str("{\"b\":[1,2.5,\"x\"],\"a\":null}"));
    Exec(vm, Code({Op::S_PARSE_JSON, Op::V_TO_JSON}));
    EXPECT_EQ(Utf8(vm.PopString()), "{\"b\":[1,2.5,\"x\"],\"a\":null}");

    vm.StackPush(String());
    Exec(vm, Code({Op::S_PARSE_JSON}));
    EXPECT_TRUE(vm.PopVar().IsNull());

    // A whole number without an exponent becomes a Long; the exponent in 1e2 makes a Double
    // although the value is whole.
    vm.StackPush(Str("12"));
    Exec(vm, Code({Op::S_PARSE_JSON}));
    EXPECT_EQ(vm.PopVar().GetKind(), Var::Kind::Long);
    vm.StackPush(Str("1e2"));
    Exec(vm, Code({Op::S_PARSE_JSON}));
    EXPECT_EQ(vm.PopVar().GetKind(), Var::Kind::Double);

    vm.StackPush(Str("{oops"));
    EXPECT_EQ(ErrorOf([&] { Exec(vm, Code({Op::S_PARSE_JSON})); }), "JsonParse: the text is not valid JSON.");
}

TEST(VMTest, InstructionBudget)
{
    VM vm;
    // Zero bytes run as one-byte instructions that do nothing, so the length of the code is the
    // number of instructions: 2001 fit the budget and one more does not.
    EXPECT_EQ(ErrorOf([&] { Exec(vm, std::vector<uint8_t>(2001, 0)); }), "<no error>");
    EXPECT_EQ(ErrorOf([&] { Exec(vm, std::vector<uint8_t>(2002, 0)); }), "script failed to halt");
    // The budget is per run of Execute.
    EXPECT_EQ(ErrorOf([&] { Exec(vm, std::vector<uint8_t>(2001, 0)); }), "<no error>");
}

TEST(VMTest, UnusedOpcodeValuesDoNothing)
{
    for (int value : {0, 101, 108, 150, 255}) {
        VM vm;
        // The unused value must act as a one-byte instruction. If it took an operand, it would
        // swallow I_U8 and the 5 would not be pushed. It still counts toward the budget, hence 2
        // instructions.
        Exec(vm, Code({value, Op::I_U8, 5}));
        EXPECT_EQ(vm.spi, 0) << value;
        EXPECT_EQ(vm.PopInt(), 5) << value;
        EXPECT_EQ(vm.instructionCount, 2u) << value;
    }
}

TEST(VMTest, Jumps)
{
    // IF with operand 3 at position 10 continues at 16 when false.
    std::vector<uint8_t> code(20, 0);
    code[0] = static_cast<uint8_t>(Op::B_FALSE);
    // Short forward jumps land at position + distance + 3, here 10 + 3 + 3 = 16, so a false
    // condition skips the pushes of 1 and 2.
    code[10] = static_cast<uint8_t>(Op::IF);
    code[11] = 3;
    code[12] = static_cast<uint8_t>(Op::I_U8);
    code[13] = 1;
    code[14] = static_cast<uint8_t>(Op::I_U8);
    code[15] = 2;
    code[16] = static_cast<uint8_t>(Op::I_U8);
    code[17] = 3;
    VM vm;
    Exec(vm, code);
    EXPECT_EQ(vm.spi, 0);
    EXPECT_EQ(vm.PopInt(), 3);
    code[0] = static_cast<uint8_t>(Op::B_TRUE);
    Exec(vm, code);
    // When true, the run falls through and pushes 1, 2 and 3.
    EXPECT_EQ(vm.spi, 2);
    // Drops the three ints at once, so that the next run starts from an empty int stack.
    vm.spi = -1;

    // CONTINUE with operand 7 at position 30 continues at 18.
    std::vector<uint8_t> loop(32, 0);
    // The path is 0 to 30 to 18 to 32. CONTINUE goes back by distance + 5, so 30 - 7 - 5 = 18, and
    // the ELSE after the push leaves the code; without it the run would come round to CONTINUE
    // again until the budget ends.
    loop[0] = static_cast<uint8_t>(Op::ELSE);
    loop[1] = 27; // to 30
    loop[18] = static_cast<uint8_t>(Op::I_U8);
    loop[19] = 42;
    loop[20] = static_cast<uint8_t>(Op::ELSE);
    loop[21] = 9; // to 32, the end
    loop[30] = static_cast<uint8_t>(Op::CONTINUE);
    loop[31] = 7;
    Exec(vm, loop);
    EXPECT_EQ(vm.spi, 0);
    EXPECT_EQ(vm.PopInt(), 42);

    // Two-byte distances are signed: 0xFFFA is -6.
    Exec(vm, Code({Op::LONG_JUMP, 2, 0, Op::I_U8, 1, Op::I_U8, 2}));
    EXPECT_EQ(vm.spi, 0);
    EXPECT_EQ(vm.PopInt(), 2);
    // ELSE goes to 0 + 2 + 3 = 5, where LONG_JUMP goes to 5 + 3 - 6 = 2; the push of 9 runs, and
    // RETURN ends the run before the jump is met again.
    Exec(vm, Code({Op::ELSE, 2, Op::I_U8, 9, Op::RETURN, Op::LONG_JUMP, 0xFA, 0xFF}));
    EXPECT_EQ(vm.PopInt(), 9);
    // A long distance is stored low byte first and counts from the end of the three-byte
    // instruction: 1 + 3 + 2 = 6, which skips the push of 1.
    Exec(vm, Code({Op::B_FALSE, Op::LONG_IF, 2, 0, Op::I_U8, 1, Op::I_U8, 2}));
    EXPECT_EQ(vm.spi, 0);
    EXPECT_EQ(vm.PopInt(), 2);

    // From position 0 the target is 0 - 0 - 5 = -5.
    EXPECT_EQ(ErrorOf([&] { Exec(vm, Code({Op::CONTINUE, 0})); }), "Jump to a negative position.");
    EXPECT_EQ(ErrorOf([&] { Exec(vm, Code({Op::I_U8})); }), "Truncated instruction I_U8.");
}

TEST(VMTest, StacksAndTablesAreBounded)
{
    VM vm;
    // Fills the int stack to its last slot, so the next push is the first to be refused.
    for (int k = 0; k < VM::STACK_SIZE; ++k) {
        vm.StackPush(k);
    }
    EXPECT_EQ(ErrorOf([&] { vm.StackPush(99); }), "Stack overflow: more than 32 values of type Int.");
    EXPECT_EQ(ErrorOf([] {
        VM empty;
        Exec(empty, Code({Op::S_POP}));
    }), "Stack underflow: no value of type String to pop.");
    EXPECT_EQ(ErrorOf([] {
        VM empty;
        Exec(empty, Code({Op::I_ADD}));
    }), "Stack underflow: no value of type Int to pop.");
    EXPECT_EQ(ErrorOf([] {
        // A VM built without counts has no locals, so even index 0 is refused.
        VM noLocals;
        Exec(noLocals, Code({Op::I_LOAD, 0}));
    }), "Local index 0 out of range.");
    EXPECT_EQ(ErrorOf([] {
        VM small(TypeCounts{0, 2, 0, 0, 0, 0, 0});
        // Two int locals make 0 and 1 the valid indices.
        Exec(small, Code({Op::I_U8, 1, Op::I_STORE, 2}));
    }), "Local index 2 out of range.");
    EXPECT_EQ(ErrorOf([] {
        VM vm2;
        Exec(vm2, Code({Op::I_CONST, 0}));
    }), "Int constant index 0 out of range.");
    EXPECT_EQ(ErrorOf([] {
        VM vm2;
        Exec(vm2, Code({Op::CALL, 0}));
    }), "Callee index 0 out of range.");

    // Popped reference slots are cleared.
    VM refs;
    const Array items = MakeArray({});
    refs.StackPush(items);
    // After the pop the stack slot must let go of the array, or a slot no longer in use would keep
    // it alive; the count of 1 is the test's own handle.
    Exec(refs, Code({Op::A_POP}));
    EXPECT_EQ(items.use_count(), 1);
    EXPECT_EQ(refs.stack.a[0], nullptr);
}

// Code is checked as a whole before its first instruction runs, along every path a
// run could take (taken or not, into the middle of an instruction or not); bytes no
// path reaches are never looked at.
struct CheckCase {
    const char* name;
    std::vector<uint8_t> code;
    const char* message; // null when the code is accepted
};

TEST(VMTest, CorruptCodeIsRefusedBeforeItRuns)
{
    // The pool holds one int, so Int constant 0 is valid and 1 is not, and the pools of the other
    // types are empty.
    ValueSet consts;
    consts.i = {7};
    // Many rows begin by storing 1 in local 0, which marks whether anything ran: the local stays 0
    // when the code is refused and is 1 when it is accepted. In the long jump row 0xFFF0 is -16,
    // so the target is 4 + 3 - 16 = -9. In the row that jumps into an operand, ELSE goes to 0 + 0
    // + 3 = 3, the byte that I_U8 would take as its number, and CALL reads 9 as its index.
    const std::vector<CheckCase> cases = {
        // Refused although the fault comes after work that would have run first.
        {"late truncated operand", Code({Op::I_U8, 1, Op::I_STORE, 0, Op::I_LOAD}), "Truncated instruction I_LOAD."},
        {"late local", Code({Op::I_U8, 1, Op::I_STORE, 0, Op::I_LOAD, 1}), "Local index 1 out of range."},
        {"local of another type", Code({Op::I_U8, 1, Op::I_STORE, 0, Op::F_LOAD, 0}), "Local index 0 out of range."},
        {"late pool index", Code({Op::I_U8, 1, Op::I_STORE, 0, Op::I_CONST, 1}), "Int constant index 1 out of range."},
        {"absent pool", Code({Op::I_U8, 1, Op::I_STORE, 0, Op::S_CONST, 0}), "String constant index 0 out of range."},
        {"late callee", Code({Op::I_U8, 1, Op::I_STORE, 0, Op::CALL, 0}), "Callee index 0 out of range."},
        {"late negative jump", Code({Op::I_U8, 1, Op::I_STORE, 0, Op::CONTINUE, 0}), "Jump to a negative position."},
        {"long jump backwards out", Code({Op::I_U8, 1, Op::I_STORE, 0, Op::LONG_JUMP, 0xF0, 0xFF}),
            "Jump to a negative position."},
        // A branch that this run would not take.
        {"branch not taken", Code({Op::B_FALSE, Op::IF, 1, Op::I_LOAD, 9}), "Local index 9 out of range."},
        {"long branch not taken", Code({Op::B_TRUE, Op::LONG_IF, 1, 0, Op::RETURN, Op::F_CONST, 0}),
            "Float constant index 0 out of range."},
        // A jump into an operand byte runs that byte as an instruction.
        {"jump into an operand", Code({Op::ELSE, 0, Op::I_U8, Op::CALL, 9}), "Callee index 9 out of range."},
        // Accepted: the corrupt bytes lie where no path goes.
        {"after a return", Code({Op::I_U8, 1, Op::I_STORE, 0, Op::RETURN, Op::I_LOAD, 9}), nullptr},
        {"jumped over", Code({Op::I_U8, 1, Op::I_STORE, 0, Op::ELSE, 1, Op::CALL, 3}), nullptr},
        {"operand looks like a call", Code({Op::I_U8, 1, Op::I_STORE, 0, Op::I_U8, Op::CALL}), nullptr},
        {"jump past the end", Code({Op::I_U8, 1, Op::I_STORE, 0, Op::ELSE, 200}), nullptr},
    };
    for (const auto& c : cases) {
        VM vm(TypeCounts{0, 1, 0, 0, 0, 0, 0});
        const std::string error = ErrorOf([&] { vm.Execute(c.code, &consts, nullptr); });
        if (c.message) {
            EXPECT_EQ(error, c.message) << c.name;
            // Nothing ran: the store at the start never happened.
            EXPECT_EQ(vm.locals->i[0], 0) << c.name;
            // The check made before the run does not count toward the executed instructions.
            EXPECT_EQ(vm.instructionCount, 0u) << c.name;
        } else {
            EXPECT_EQ(error, "<no error>") << c.name;
            EXPECT_EQ(vm.locals->i[0], 1) << c.name;
        }
    }
}

TEST(VMTest, CalledCodeIsCheckedAgainstItsOwnTables)
{
    // A function whose code reads a local its counts do not give it, called from
    // code that is sound itself.
    auto callee = std::make_shared<Function>();
    callee->name = "bad";
    callee->op = Code({Op::I_LOAD, 1});
    callee->localCounts = TypeCounts{0, 1, 0, 0, 0, 0, 0};
    std::vector<std::shared_ptr<Function>> funcs = {callee};
    // The caller has four int locals and the callee one, so index 1 is refused only when the
    // callee's own counts are used.
    VM vm(TypeCounts{0, 4, 0, 0, 0, 0, 0});
    EXPECT_EQ(ErrorOf([&] { vm.Execute(Code({Op::CALL, 0}), nullptr, &funcs); }), "Local index 1 out of range.");

    // Its callee table holds an empty entry.
    callee->op = Code({Op::I_U8, 3, Op::CALL, 0});
    // The caller's table has a valid entry 0, but the callee must be checked against its own
    // table, where entry 0 is null and treated as out of range.
    callee->functions = {nullptr};
    VM second(TypeCounts{0, 4, 0, 0, 0, 0, 0});
    EXPECT_EQ(ErrorOf([&] { second.Execute(Code({Op::CALL, 0}), nullptr, &funcs); }), "Callee index 0 out of range.");

    // Sound, it runs however often it is called.
    callee->op = Code({Op::I_LOAD, 0, Op::I_U8, 1, Op::I_ADD});
    // The declared argument moves from the caller's stack into the callee's int local 0, the one
    // int that localCounts provides. The first call turns 40 into 41 and leaves it on the stack,
    // where the second call takes it and gives 42.
    callee->arguments = {ValueType::Int};
    callee->functions.clear();
    VM third;
    third.StackPush(int32_t{40});
    third.Execute(Code({Op::CALL, 0, Op::CALL, 0}), nullptr, &funcs);
    EXPECT_EQ(third.spi, 0);
    EXPECT_EQ(third.PopInt(), 42);
}

// Code with NOPs in front, so that a run ends its budget at a chosen instruction.
std::vector<uint8_t> AfterNops(int nops, std::vector<uint8_t> code)
{
    std::vector<uint8_t> out(static_cast<size_t>(nops), 0);
    out.insert(out.end(), code.begin(), code.end());
    return out;
}

struct PairCase {
    const char* name;
    int intsBefore; // ints on the stack before the run (the value 5 each)
    int boolsBefore;
    std::vector<uint8_t> code;
    const char* message; // "<no error>" when it succeeds
    int spi;
    int32_t top; // the top int afterwards, when spi >= 0
    int32_t local; // int local 0 afterwards (it starts at 7)
    // Instructions counted by the end, including one that raised a stack error but not one refused
    // by the budget.
    uint64_t instructions;
};

// Instructions that compiled code often holds in pairs behave exactly as the two
// would one by one: the same results, the same errors at the same instruction, the
// same budget, and a jump may land on the second.
TEST(VMTest, InstructionPairsBehaveAsTheirParts)
{
    const int full = VM::STACK_SIZE;
    // A failed instruction leaves its operands in place: I_ADD with one int keeps that int, and
    // I_LT with a full bool stack keeps both of its ints. In the row with the IF not taken, the
    // jump goes from 5 to 5 + 1 + 3 = 9, past the push of 8, so 5 instructions run in place of 6.
    const std::vector<PairCase> cases = {
        {"load, load", 0, 0, Code({Op::I_LOAD, 0, Op::I_LOAD, 0, Op::I_ADD}), "<no error>", 0, 14, 7, 3},
        {"load, const", 0, 0, Code({Op::I_LOAD, 0, Op::I_U8, 3, Op::I_SUB}), "<no error>", 0, 4, 7, 3},
        {"const, mul", 1, 0, Code({Op::I_U8, 3, Op::I_MUL}), "<no error>", 0, 15, 7, 2},
        {"add, store", 2, 0, Code({Op::I_ADD, Op::I_STORE, 0}), "<no error>", -1, 0, 10, 2},
        {"mul, store", 2, 0, Code({Op::I_MUL, Op::I_STORE, 0}), "<no error>", -1, 0, 25, 2},
        {"compare, if taken", 0, 0, Code({Op::I_U8, 1, Op::I_U8, 2, Op::I_LT, Op::IF, 1, Op::I_U8, 8, Op::I_U8, 9}),
            "<no error>", 1, 9, 7, 6},
        {"compare, if not taken", 0, 0,
            Code({Op::I_U8, 2, Op::I_U8, 1, Op::I_LT, Op::IF, 1, Op::I_U8, 8, Op::I_U8, 9}), "<no error>", 0, 9, 7, 5},
        // A jump onto the second of a pair runs the second alone.
        {"jump onto the second", 0, 0, Code({Op::ELSE, 1, Op::I_LOAD, 0, Op::I_LOAD, 0}), "<no error>", 0, 7, 7, 2},
        // Each error comes from the instruction of the two that meets it.
        {"second load overflows", full - 1, 0, Code({Op::I_LOAD, 0, Op::I_LOAD, 0}),
            "Stack overflow: more than 32 values of type Int.", full - 1, 7, 7, 2},
        {"first load overflows", full, 0, Code({Op::I_LOAD, 0, Op::I_LOAD, 0}),
            "Stack overflow: more than 32 values of type Int.", full - 1, 5, 7, 1},
        {"add underflows", 0, 0, Code({Op::I_U8, 1, Op::I_ADD}), "Stack underflow: no value of type Int to pop.", 0, 1,
            7, 2},
        {"add, store underflows", 1, 0, Code({Op::I_ADD, Op::I_STORE, 0}),
            "Stack underflow: no value of type Int to pop.", 0, 5, 7, 1},
        {"compare overflows the bools", 2, full, Code({Op::I_LT, Op::IF, 0}),
            "Stack overflow: more than 32 values of type Bool.", 1, 5, 7, 1},
        // The budget ends between the two: the first runs, the second does not.
        {"budget between", 0, 0, AfterNops(VM::INSTRUCTION_BUDGET - 1, Code({Op::I_LOAD, 0, Op::I_LOAD, 0})),
            "script failed to halt", 0, 7, 7, VM::INSTRUCTION_BUDGET},
        {"budget just enough", 0, 0, AfterNops(VM::INSTRUCTION_BUDGET - 2, Code({Op::I_LOAD, 0, Op::I_LOAD, 0})),
            "<no error>", 1, 7, 7, VM::INSTRUCTION_BUDGET},
        {"budget before the store", 2, 0, AfterNops(VM::INSTRUCTION_BUDGET - 1, Code({Op::I_ADD, Op::I_STORE, 0})),
            "script failed to halt", 0, 10, 7, VM::INSTRUCTION_BUDGET},
    };
    for (const auto& c : cases) {
        VM vm(TypeCounts{0, 1, 0, 0, 0, 0, 0});
        // A 7 in the local and 5s on the stack show where a result came from: 7 + 7 = 14 for two
        // loads, 5 * 3 = 15 for constant and multiply.
        vm.locals->i[0] = 7;
        for (int k = 0; k < c.intsBefore; ++k) {
            vm.StackPush(int32_t{5});
        }
        for (int k = 0; k < c.boolsBefore; ++k) {
            vm.StackPush(true);
        }
        EXPECT_EQ(ErrorOf([&] { Exec(vm, c.code); }), c.message) << c.name;
        EXPECT_EQ(vm.spi, c.spi) << c.name;
        // With an empty stack there is no top slot to read, and the row's top value is ignored.
        if (c.spi >= 0) {
            EXPECT_EQ(vm.stack.i[static_cast<size_t>(c.spi)], c.top) << c.name;
        }
        EXPECT_EQ(vm.locals->i[0], c.local) << c.name;
        EXPECT_EQ(vm.instructionCount, c.instructions) << c.name;
        // A bool made by a compare must be consumed by its IF, so the bool stack ends as high as
        // it began.
        EXPECT_EQ(vm.spb, c.boolsBefore - 1) << c.name;
    }
}

TEST(VMTest, LocalsAndConstants)
{
    ValueSet consts;
    consts.i = {-5};
    consts.f = {0.5f};
    consts.s = {Str("pooled")};
    VM vm(TypeCounts{1, 1, 1, 1, 1, 1, 1});
    // The constant -5 goes through local 0 and is loaded twice, so the sum is -10. The float and
    // string results land on other stacks and do not disturb it.
    Exec(vm, Code({Op::I_CONST, 0, Op::I_STORE, 0, Op::I_LOAD, 0, Op::I_LOAD, 0, Op::I_ADD, Op::F_CONST, 0,
                 Op::S_CONST, 0, Op::S_STORE, 0, Op::S_LOAD, 0}),
        &consts);
    EXPECT_EQ(vm.PopInt(), -10);
    EXPECT_EQ(vm.PopFloat(), 0.5f);
    EXPECT_EQ(Utf8(vm.PopString()), "pooled");
    EXPECT_EQ(vm.locals->i[0], -5);
    // Unassigned locals hold the empty values.
    EXPECT_EQ(vm.locals->b[0], 0);
    EXPECT_EQ(vm.locals->o[0], nullptr);
    EXPECT_TRUE(vm.locals->v[0].IsNull());
}

TEST(VMTest, ValueSetSizes)
{
    const ValueSet none;
    EXPECT_TRUE(none.b.empty() && none.i.empty() && none.v.empty());
    // The second, fourth and last counts are for ints, strings and vars. String slots start as
    // null, not as empty text.
    const ValueSet some(TypeCounts{0, 3, 0, 2, 0, 0, 1});
    EXPECT_TRUE(some.b.empty());
    EXPECT_EQ(some.i.size(), 3u);
    EXPECT_EQ(some.s.size(), 2u);
    EXPECT_EQ(some.s[1], nullptr);
    EXPECT_EQ(some.v.size(), 1u);
}

} // namespace
} // namespace korvan::script::test

namespace korvan::script::test {
namespace {

TEST(OpHelperTest, FamiliesAndInstructionLengths)
{
    // Op4Type takes the Bool member of an opcode family and gives the member for another type. For
    // V_TO_B the type names the target of the conversion; for B_TO_V it names the source.
    EXPECT_EQ(OpHelper::Op4Type(Op::B_LOAD, ValueType::Bool), Op::B_LOAD);
    EXPECT_EQ(OpHelper::Op4Type(Op::B_LOAD, ValueType::Var), Op::V_LOAD);
    EXPECT_EQ(OpHelper::Op4Type(Op::B_STORE, ValueType::Array), Op::A_STORE);
    EXPECT_EQ(OpHelper::Op4Type(Op::B_POP, ValueType::String), Op::S_POP);
    EXPECT_EQ(OpHelper::Op4Type(Op::B_DUP, ValueType::Float), Op::F_DUP);
    EXPECT_EQ(OpHelper::Op4Type(Op::B_TO_V, ValueType::Array), Op::A_TO_V);
    EXPECT_EQ(OpHelper::Op4Type(Op::V_TO_B, ValueType::Object), Op::V_TO_O);

    int oneByte = 0;
    // The length must agree with the operand tests for all 256 byte values. An opcode added with a
    // one-byte operand changes the count expected below.
    for (int value = 0; value < 256; ++value) {
        const auto op = static_cast<Op>(value);
        const int length = OpHelper::InstructionLength(op);
        if (OpHelper::IsArg2Op(op)) {
            EXPECT_EQ(length, 3) << value;
        } else if (OpHelper::IsConstOp(op) || OpHelper::IsArgOp(op)) {
            EXPECT_EQ(length, 2) << value;
            ++oneByte;
        } else {
            EXPECT_EQ(length, 1) << value;
        }
    }
    // I_U8, three pools, CALL, IF, ELSE, CONTINUE, seven loads, seven stores, O_NEW, A_NEW.
    EXPECT_EQ(oneByte, 24);
    EXPECT_TRUE(OpHelper::IsConstOp(Op::S_CONST));
    // Pool reads form a group of their own and are not argument opcodes, although both take one
    // operand byte, so the loop above has to ask for both.
    EXPECT_FALSE(OpHelper::IsArgOp(Op::S_CONST));
    EXPECT_TRUE(OpHelper::IsArgOp(Op::V_STORE));
    EXPECT_FALSE(OpHelper::IsArgOp(Op::B_POP));
    EXPECT_STREQ(OpName(Op::AST_BREAK), "AST_BREAK");
    // A value without a name is shown as its decimal number.
    EXPECT_STREQ(OpName(static_cast<Op>(200)), "200");
}

} // namespace
} // namespace korvan::script::test
