/*
 * Times encrypted saves and loads on real files with 4 KiB and 1 MiB of content. Each benchmark
 * makes a folder for its process, fills a string with repeatable pseudo-random bytes and hands
 * Persist a stream handler, so the timed loop covers the encryption and file work but not the
 * making of the content. The load case writes its main file once before the loop and reads that
 * same file on every pass.
 */
#include "core/Persist.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;
using korvan::Persist;

namespace {

// Three sibling paths in one folder, which is removed with its contents on destruction. The
// process id and the name keep parallel runs and the two benchmarks out of each other's files.
struct Files {
    fs::path dir, dat, tmp, old;
    explicit Files(const char* name)
    {
        dir = fs::temp_directory_path() / ("korvan-persist-bench-" + std::to_string(::getpid()) + "-" + name);
        fs::create_directories(dir);
        dat = dir / "savegame.dat";
        tmp = dir / "savegame.tmp";
        old = dir / "savegame.old";
    }
    ~Files() { fs::remove_all(dir); }
};

std::string Content(size_t size)
{
    // A fixed seed gives the same bytes in every run, so timings compare like with like.
    std::mt19937 rng(5);
    std::string s(size, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng());
    return s;
}

// One encrypted save with temporary and backup copies (content made, encrypted,
// written with its temporary copy flushed to disk, rotated into place).
void BM_EncryptedSave(benchmark::State& state)
{
    Files files("save");
    const std::string content = Content(static_cast<size_t>(state.range(0)));
    auto handler = [&](std::ostream& out) { out.write(content.data(), static_cast<std::streamsize>(content.size())); };
    for (auto _ : state) {
        bool ok = Persist::SaveDataWithBackupSync(files.dat, files.tmp, files.old, handler, true);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// One encrypted load through the fallback chain (the first file is good).
void BM_EncryptedLoad(benchmark::State& state)
{
    Files files("load");
    const std::string content = Content(static_cast<size_t>(state.range(0)));
    Persist::WriteAllText(files.dat, content, true);
    std::string loaded;
    auto handler = [&](std::istream& in) {
        // Assigning replaces the bytes of the pass before, so the size check judges this load
        // alone.
        loaded.assign(std::istreambuf_iterator<char>(in), {});
        return loaded.size() == content.size();
    };
    for (auto _ : state) {
        bool ok = Persist::LoadDataOrBackup(files.dat, files.tmp, files.old, handler, true);
        if (!ok)
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_EncryptedSave)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncryptedLoad)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

} // namespace
