/*
 * Compiles short scripts and runs them in the VM, then checks what reaches the C++ side: arguments
 * given to host functions, results converted by Eval, and error messages. A Host puts a fixed set
 * of imports in front of the script and binds them to callbacks, so running its module fills
 * vectors that the test compares afterwards. Callbacks read arguments from vm.locals, where slots
 * are numbered per type, and return a value with StackPush. An import has to be bound before the
 * Eval that calls it. Expected failures go through ErrorOf, which yields the message, or "<no
 * error>".
 */
#include "ScriptTestSupport.h"

#include "script/ObjectMap.h"
#include "script/VM.h"

#include <gtest/gtest.h>

#include <map>

namespace korvan::script::test {
namespace {

// A compiled module with a "report" import per type that records what the script
// passes, and a "source" import that hands the script a text of the test's.
class Host {
public:
    // The imports stand before the body, so a script can call them without declaring them. The
    // callbacks capture this, so a Host must stay where it was built and outlive every run of its
    // module; a copy would share the module, and its callbacks would still write to the first
    // Host's vectors.
    explicit Host(const std::string& body, std::string text = "")
        : module(Compiler::FromSource("import void reportInt(int); import void reportString(string); "
                                      "import void reportFloat(float); import void reportBool(bool); "
                                      "import string source(); "
                                      + body)),
          text(std::move(text))
    {
        Bind("reportInt", [this](Function&, VM& vm) { ints.push_back(vm.locals->i[0]); });
        Bind("reportString", [this](Function&, VM& vm) { strings.push_back(Utf8(vm.locals->s[0])); });
        Bind("reportFloat", [this](Function&, VM& vm) { floats.push_back(vm.locals->f[0]); });
        Bind("reportBool", [this](Function&, VM& vm) { bools.push_back(vm.locals->b[0] != 0); });
        // this->text is the member; plain text would name the constructor's parameter, which has
        // been moved from by now. The member is read when the script calls source, not when the
        // callback is bound.
        Bind("source", [this](Function&, VM& vm) { vm.StackPush(Str(this->text)); });
    }

    void Bind(const std::string& name, std::function<void(Function&, VM&)> callback)
    {
        // Assigning execute replaces any earlier callback, and a test may also bind an import that
        // its own body adds. A name that FindCallee does not find is passed over without an error.
        if (auto func = module->FindCallee(name)) {
            func->execute = std::move(callback);
        }
    }

    std::shared_ptr<Function> module;
    std::string text;
    // One vector per type keeps the order of calls within a type but not between types: reporting
    // 1, then "a", then 2 gives ints {1, 2} and strings {"a"}.
    std::vector<int32_t> ints;
    std::vector<std::string> strings;
    std::vector<float> floats;
    std::vector<bool> bools;
};

TEST(EvalTest, EmptyModuleReturnsAtOnce)
{
    const auto module = Compiler::FromSource("");
    module->Eval();
    // A run that leaves no value gives zero in the type asked for.
    EXPECT_EQ(module->Eval<int32_t>(), 0);
}

TEST(EvalTest, HostFunctionsTakeArgumentsInSourceOrder)
{
    const auto module = Compiler::FromSource(
        "import int twice(int); import void see(int, string, int, bool, float); "
        "int r = twice(4); see(r, \"a\", 2, true, 0.5);");
    // The argument 4 arrives as i[0], and the pushed 8 becomes r, which the script then passes to
    // see.
    module->FindCallee("twice")->execute = [](Function&, VM& vm) { vm.StackPush(vm.locals->i[0] * 2); };
    std::vector<std::string> seen;
    module->FindCallee("see")->execute = [&](Function& func, VM& vm) {
        EXPECT_EQ(func.name, "see");
        // Slots count per type, so the int that follows the string is i[1], not i[2]. Turning each
        // value into text lets one comparison cover all five; to_string writes 0.5 with six
        // decimals.
        seen = {std::to_string(vm.locals->i[0]), Utf8(vm.locals->s[0]), std::to_string(vm.locals->i[1]),
            vm.locals->b[0] ? "true" : "false", std::to_string(vm.locals->f[0])};
        EXPECT_EQ(vm.spi, -1); // the arguments were popped
    };
    module->Eval();
    EXPECT_EQ(seen, (std::vector<std::string>{"8", "a", "2", "true", "0.500000"}));
}

TEST(EvalTest, UnboundHostFunctionFails)
{
    const auto module = Compiler::FromSource("import int twice(int); int r = twice(4);");
    // The failure has two messages: one when running code calls the function, another when the
    // host evaluates the function itself.
    EXPECT_EQ(ErrorOf([&] { module->Eval(); }), "Failed to invoke ZindleScrip function: twice");
    EXPECT_EQ(ErrorOf([&] { module->FindCallee("twice")->Eval(); }), "Cannot evaluate 'twice': it has no code.");
}

TEST(EvalTest, ScriptFunctionsCallEachOther)
{
    Host host(
        "int add(int a, int b) { return a - b; } "
        "string greet(string who, int times) { string out = \"\"; int i; "
        "  for (i = 0; i < times; i = i + 1) out = out + who; return out + \"!\"; } "
        "int r = add(10, 3); reportInt(r); "
        "string g = greet(\"ho\", 3); reportString(g); "
        "int d = 7 / 0; reportInt(d);");
    // The subtraction makes argument order visible: 10 and 3 give 7, where swapped arguments would
    // give -7. Dividing by zero yields 0, and the script goes on to report it.
    host.module->Eval();
    EXPECT_EQ(host.ints, (std::vector<int32_t>{7, 0}));
    EXPECT_EQ(host.strings, std::vector<std::string>{"hohoho!"});
}

TEST(EvalTest, ResultsConvertToTheHostType)
{
    const auto module = Compiler::FromSource(
        "int seven() { return 7; } float half() { return 2.5; } string text() { return \"41\"; } "
        "object obj() { return {}; } void nothing() {} "
        "seven(); half(); text(); obj(); nothing();");
    const auto seven = module->FindCallee("seven");
    // The same function is run afresh for each requested type, and only its result is converted:
    // the int 7 becomes 7.0, "7" or true.
    EXPECT_EQ(seven->Eval<int32_t>(), 7);
    EXPECT_EQ(seven->Eval<float>(), 7.0f);
    EXPECT_EQ(Utf8(seven->Eval<String>()), "7");
    EXPECT_TRUE(seven->Eval<bool>());
    EXPECT_EQ(module->FindCallee("half")->Eval<int32_t>(), 2);
    EXPECT_EQ(module->FindCallee("text")->Eval<int32_t>(), 41);
    EXPECT_EQ(module->FindCallee("obj")->Eval<Object>(), nullptr);
    EXPECT_EQ(module->FindCallee("nothing")->Eval<int32_t>(), 0);
    EXPECT_EQ(module->Eval<float>(), 0.0f);
}

TEST(EvalTest, LoopsRunWithinTheBudget)
{
    // Setting up costs 2 instructions, each pass 9 and the last test 4.
    Host ok("int i; for (i = 0; i < 221; i = i + 1) {} reportInt(i);");
    // By those costs 221 passes take 2 + 221 * 9 + 4 = 1995 instructions before the report, and
    // 222 take 2004, so the two scripts sit on either side of the budget. A change in how loops
    // compile moves this boundary.
    EXPECT_EQ(ErrorOf([&] { ok.module->Eval(); }), "<no error>");
    Host over("int i; for (i = 0; i < 222; i = i + 1) {}");
    EXPECT_EQ(ErrorOf([&] { over.module->Eval(); }), "script failed to halt");
    Host far("int i; for (i = 0; i < 1000; i = i + 1) {}");
    EXPECT_EQ(ErrorOf([&] { far.module->Eval(); }), "script failed to halt");

    // A called function has a budget of its own.
    Host calls(
        "int count(int n) { int i; for (i = 0; i < n; i = i + 1) {} return i; } "
        "int k; int total = 0; for (k = 0; k < 5; k = k + 1) { int c = count(200); total = total + c; } "
        "reportInt(total);");
    // Each count(200) costs about 2 + 200 * 9 + 4 = 1806 instructions, so five calls drawing on
    // one shared budget would stop the script long before total reached 1000.
    calls.module->Eval();
    EXPECT_EQ(calls.ints, std::vector<int32_t>{1000});
}

TEST(EvalTest, ValuesLeftByALoopBodyFillTheirStack)
{
    const std::string pass = "import float one(); int i; for (i = 0; i < ";
    const std::string body = "; i = i + 1) { one(); }";
    auto run = [&](int passes) {
        const auto module = Compiler::FromSource(pass + std::to_string(passes) + body);
        module->FindCallee("one")->execute = [](Function&, VM& vm) { vm.StackPush(1.0f); };
        return ErrorOf([&] { module->Eval(); });
    };
    // No code takes the result of one() when it stands as a statement, so each pass leaves a float
    // behind: 32 passes just fit and the 33rd overflows.
    EXPECT_EQ(run(32), "<no error>");
    EXPECT_EQ(run(33), "Stack overflow: more than 32 values of type Float.");
}

TEST(EvalTest, ContainersAndConversions)
{
    Host host(
        "object o = {name: \"kick\", score: 12}; o.extra = true; o[\"score\"] = (o.score as int) + 1; "
        "reportInt(o.score as int); reportBool(o.extra as bool); reportString(o.missing as string); "
        "array a = [1, \"two\"]; a[3] = 4.5; reportInt(a.length); reportString(a[1] as string); "
        "reportFloat(a[3] as float); reportBool(a[2] as bool); "
        "var v = o; reportString(v[\"name\"] as string); "
        "string s = \"Board\"; reportInt(s.length); reportInt(\"abc\".length); "
        "float f = 1; reportString(f as string); reportString(2.5 as string); reportInt(\"  42 \" as int); "
        "reportString(JsonStringify(o)); reportString(JsonStringify(a));");
    // Storing at a[3] stretches the two-element array to length 4 and leaves a[2] null, which
    // converts to false. The missing key converts to an empty string. Replacing score with 12 + 1
    // = 13 keeps its place before extra in the JSON.
    host.module->Eval();
    EXPECT_EQ(host.ints, (std::vector<int32_t>{13, 4, 5, 3, 42}));
    EXPECT_EQ(host.bools, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.floats, std::vector<float>{4.5f});
    EXPECT_EQ(host.strings,
        (std::vector<std::string>{"", "two", "kick", "1", "2.5", "{\"name\":\"kick\",\"score\":13,\"extra\":true}",
            "[1,\"two\",null,4.5]"}));
}

TEST(EvalTest, ObjectsAreSharedByReference)
{
    Host host("object a = {}; object b = a; b.k = 1; reportString(JsonStringify(a)); "
              "var v = JsonParse(\"[]\"); array arr = v; arr[0] = 5; reportString(JsonStringify(v));");
    // Assignment shares the container: b.k shows up in a, and storing 5 through arr turns the
    // array held by v from [] into [5].
    host.module->Eval();
    EXPECT_EQ(host.strings, (std::vector<std::string>{"{\"k\":1}", "[5]"}));
}

TEST(EvalTest, JsonRoundTripKeepsKeyOrderAndNumbers)
{
    // The text has to come back unchanged. A sorted map would put alpha before zeta, and
    // -9007199254740993 is one past -2^53, so passing through a double would alter it.
    const std::string document =
        "{\"zeta\":1,\"alpha\":[true,null,2.5,\"x\\\"y\"],\"big\":-9007199254740993,\"nested\":{\"b\":{},\"a\":[]}}";
    Host host("string t = source(); reportString(JsonStringify(JsonParse(t)));", document);
    host.module->Eval();
    EXPECT_EQ(host.strings, std::vector<std::string>{document});

    Host number("string t = source(); int n = JsonParse(t) as int; reportInt(n);", "12");
    number.module->Eval();
    // Conversion to int rounds, so 12.7 gives 13 where truncation would give 12.
    Host rounded("string t = source(); int n = JsonParse(t) as int; reportInt(n);", "12.7");
    rounded.module->Eval();
    EXPECT_EQ(number.ints, std::vector<int32_t>{12});
    EXPECT_EQ(rounded.ints, std::vector<int32_t>{13});

    Host first("string t = source(); var v = JsonParse(t); int n = v[0] as int; reportInt(n); reportString(v[1] as string);",
        "[7, 8.5]");
    first.module->Eval();
    EXPECT_EQ(first.ints, std::vector<int32_t>{7});
    EXPECT_EQ(first.strings, std::vector<std::string>{"8.5"});

    // 4294967296 is 2^32: it is refused rather than wrapped to 0.
    Host huge("string t = source(); int n = JsonParse(t) as int;", "4294967296");
    EXPECT_EQ(ErrorOf([&] { huge.module->Eval(); }), "The number 4294967296 is out of range for Int.");

    Host floats("reportString(JsonStringify(0.1)); reportString(JsonStringify(\"\xC3\xA9\"));");
    floats.module->Eval();
    EXPECT_EQ(floats.strings, (std::vector<std::string>{"0.1", "\"\xC3\xA9\""}));
}

TEST(EvalTest, BadJsonIsAnError)
{
    Host broken("string t = source(); JsonParse(t);", "{\"a\":");
    EXPECT_EQ(ErrorOf([&] { broken.module->Eval(); }), "JsonParse: the text is not valid JSON.");

    // The brackets are never closed, so the depth limit has to stop the parser before the end of
    // the text makes the JSON invalid.
    Host deep("string t = source(); JsonParse(t);", std::string(100000, '['));
    EXPECT_EQ(ErrorOf([&] { deep.module->Eval(); }),
        "JSON nesting deeper than 512 levels (or a container that contains itself).");

    // Shared ownership cannot free a container that holds itself, so the host keeps
    // it and breaks the cycle afterwards.
    Host cycle("import void keep(array); array a = [1]; a[1] = a; keep(a); reportString(JsonStringify(a));");
    Array kept;
    cycle.Bind("keep", [&](Function&, VM& vm) { kept = vm.locals->a[0]; });
    EXPECT_EQ(ErrorOf([&] { cycle.module->Eval(); }),
        "JSON nesting deeper than 512 levels (or a container that contains itself).");
    // The script calls keep before JsonStringify, so kept is set even though the run ends in an
    // error.
    ASSERT_TRUE(kept);
    kept->clear();
}

TEST(EvalTest, RunTimeErrorsReachTheHost)
{
    Host conversion("string s = \"abc\"; int n = s as int;");
    EXPECT_EQ(ErrorOf([&] { conversion.module->Eval(); }), "Cannot convert the text 'abc' to Int.");
    Host repeated("object o = {a: 1, a: 2};");
    EXPECT_EQ(ErrorOf([&] { repeated.module->Eval(); }), "Repeated key 'a' in a new object.");
    Host nullObject("object o; o.k = 1;");
    EXPECT_EQ(ErrorOf([&] { nullObject.module->Eval(); }), "Null object used with O_SET.");
    // Index 2000000 would need 2000001 elements, so the store is refused instead of growing the
    // array.
    Host growth("array a = []; a[2000000] = 1;");
    EXPECT_EQ(ErrorOf([&] { growth.module->Eval(); }), "Array longer than the limit of 1048576 elements.");
    Host big("array a = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, "
             "24, 25, 26, 27, 28, 29, 30, 31, 32];");
    // The elements 0 to 32 are 33 values, one more than the Var stack holds while the array is
    // being built.
    EXPECT_EQ(ErrorOf([&] { big.module->Eval(); }), "Stack overflow: more than 32 values of type Var.");
}

TEST(EvalTest, EvaluationsDoNotShareState)
{
    // n starts at 0 in both runs; a local that survived the first would make the second report 2.
    Host host("int n; n = n + 1; reportInt(n);");
    host.module->Eval();
    host.module->Eval();
    EXPECT_EQ(host.ints, (std::vector<int32_t>{1, 1}));
}

} // namespace
} // namespace korvan::script::test
