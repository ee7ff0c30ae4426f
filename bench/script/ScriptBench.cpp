#include "script/Compiler.h"
#include "script/Function.h"
#include "script/VM.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace korvan::script;

// A module that calls a counting loop 100 times; every run stays inside the
// instruction budget of each Execute (about 1,800 instructions per call of work).
// loop_script.py is the same program in Python: keep the two alike.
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

// The module's result: its first int local, "total".
constexpr int32_t LOOP_SCRIPT_TOTAL = 2142000;

struct ModuleRun {
    uint64_t instructions = 0;
    int32_t total = 0;
};

// Runs a compiled module the way Function::Eval does.
ModuleRun RunModule(const Function& module)
{
    VM vm(module.localCounts);
    vm.Execute(*module.op, module.consts.get(), module.functions.empty() ? nullptr : &module.functions);
    return {vm.instructionCount, vm.locals->i[0]};
}

void BM_LoopScript(benchmark::State& state)
{
    const auto module = Compiler::FromSource(LOOP_SCRIPT);
    uint64_t instructions = 0;
    for (auto _ : state) {
        instructions += RunModule(*module).instructions;
    }
    state.counters["instructions_per_second"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
    state.counters["instructions_per_run"] = benchmark::Counter(
        static_cast<double>(instructions) / static_cast<double>(std::max<int64_t>(1, state.iterations())));
}
BENCHMARK(BM_LoopScript);

struct PythonFigure {
    double nsPerRun = 0;
    int64_t total = 0;
};

// Runs loop_script.py (no shell: the interpreter and the program are the paths found
// when the build was configured) and reads its best time per run and its result.
std::optional<PythonFigure> MeasurePython(int runs, int rounds, std::string& why)
{
    const std::string python = KORVAN_SCRIPT_BENCH_PYTHON;
    const std::string program = KORVAN_SCRIPT_BENCH_PYTHON_PROGRAM;
    if (python.empty() || python.ends_with("NOTFOUND")) {
        why = "python3 not found when the build was configured";
        return std::nullopt;
    }
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        why = "no pipe";
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    std::vector<std::string> arguments = {python, program, std::to_string(runs), std::to_string(rounds)};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, python.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[256];
        ssize_t got = 0;
        while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
            output.append(buffer, static_cast<size_t>(got));
        }
    }
    close(pipeEnds[0]);
    if (spawned != 0) {
        why = "could not start " + python;
        return std::nullopt;
    }
    int status = 0;
    waitpid(child, &status, 0);
    PythonFigure figure;
    std::istringstream lines(output);
    std::string name;
    bool timed = false;
    bool summed = false;
    while (lines >> name) {
        if (name == "ns_per_run") {
            timed = static_cast<bool>(lines >> figure.nsPerRun);
        } else if (name == "total") {
            summed = static_cast<bool>(lines >> figure.total);
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !timed || !summed) {
        why = program + " failed";
        return std::nullopt;
    }
    return figure;
}

// The best time of one run of the module over `rounds` rounds of `runs` runs.
double MeasureScript(const Function& module, int runs, int rounds)
{
    double best = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int run = 0; run < runs; ++run) {
            benchmark::DoNotOptimize(RunModule(module));
        }
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        const double perRun = elapsed.count() / runs;
        best = round == 0 ? perRun : std::min(best, perRun);
    }
    return best;
}

// The loop-and-call program on the machine and in python3, measured the same way
// (best of five rounds of 100 runs each) in one process, so that the comparison can
// be repeated anywhere: korvan_script_bench --benchmark_filter=AgainstPython.
// Reports both times per run and how many times faster the machine is.
void BM_LoopScriptAgainstPython(benchmark::State& state)
{
    constexpr int RUNS = 100;
    constexpr int ROUNDS = 5;
    const auto module = Compiler::FromSource(LOOP_SCRIPT);
    if (RunModule(*module).total != LOOP_SCRIPT_TOTAL) {
        state.SkipWithError("the script computed a wrong total");
        return;
    }
    double script = 0;
    std::optional<PythonFigure> python;
    std::string why;
    for (auto _ : state) {
        // The machine before and after Python, so that a change of load in between
        // does not favour the machine.
        script = MeasureScript(*module, RUNS, ROUNDS);
        python = MeasurePython(RUNS, ROUNDS, why);
        script = std::max(script, MeasureScript(*module, RUNS, ROUNDS));
    }
    state.counters["script_us_per_run"] = script / 1000.0;
    if (!python) {
        state.SetLabel(why);
        return;
    }
    if (python->total != LOOP_SCRIPT_TOTAL) {
        state.SkipWithError("the Python program computed a different total");
        return;
    }
    state.counters["python_us_per_run"] = python->nsPerRun / 1000.0;
    state.counters["times_faster_than_python"] = python->nsPerRun / script;
}
BENCHMARK(BM_LoopScriptAgainstPython)->Iterations(1)->Unit(benchmark::kMillisecond);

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
