#include "script/Compiler.h"
#include "script/Function.h"
#include "script/VM.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using namespace korvan::script;

// A module that calls a counting loop 100 times; every run stays inside the
// instruction budget of each Execute (about 1,800 instructions per call of work).
const char* const LOOP_SCRIPT = R"(
    int work(int n) {
        int i;
        int s = 0;
        for (i = 0; i < n; i = i + 1) { s = s + i * 3; }
        return s;
    }
    int total = 0;
    int k;
    for (k = 0; k < 100; k = k + 1) {
        int w = work(120);
        total = total + w;
    }
)";

// Runs a compiled module the way Function::Eval does and returns the instruction count.
uint64_t RunModule(const Function& module)
{
    VM vm(module.localCounts);
    vm.Execute(*module.op, module.consts.get(), module.functions.empty() ? nullptr : &module.functions);
    return vm.instructionCount;
}

void BM_LoopScript(benchmark::State& state)
{
    const auto module = Compiler::FromSource(LOOP_SCRIPT);
    uint64_t instructions = 0;
    for (auto _ : state) {
        instructions += RunModule(*module);
    }
    state.counters["instructions_per_second"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
    state.counters["instructions_per_run"] = benchmark::Counter(
        static_cast<double>(instructions) / static_cast<double>(std::max<int64_t>(1, state.iterations())));
}
BENCHMARK(BM_LoopScript);

void BM_CompileLoopScript(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(Compiler::FromSource(LOOP_SCRIPT));
    }
}
BENCHMARK(BM_CompileLoopScript);

void BM_JsonRoundTrip(benchmark::State& state)
{
    const auto module = Compiler::FromSource(R"(
        import string source();
        string t = source();
        string out = JsonStringify(JsonParse(t));
    )");
    const String document = MakeString(
        u"{\"name\":\"kick\",\"scores\":[1,2,3,4,5,6,7,8],\"board\":{\"deck\":\"maple\",\"wheels\":52.5}}");
    module->FindCallee("source")->execute = [&](Function&, VM& vm) { vm.StackPush(document); };
    for (auto _ : state) {
        module->Eval();
    }
}
BENCHMARK(BM_JsonRoundTrip);

} // namespace
