// Download cache: answers from a fresh entry per second, and a 1 MB download
// stored through the cache, against a loopback server started here. The
// engine runs its stepped clock as in the online tests, and every frame waits
// for the exchange on the wire first, so no request times out in frame time
// while the real transfer is still running.

#include <benchmark/benchmark.h>

#include "server/RawReplyServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/base/ThreadPool.h"
#include "engine/io/AppFolders.h"
#include "engine/scene/Engine.h"
#include "online/DownloadCache.h"
#include "online/ZindleHttp.h"

namespace {

namespace fs = std::filesystem;

// Answers every connection with one fixed reply, then closes it.
using FixedReplyServer = korvan::tools::RawReplyServer;

std::string CacheableReply(size_t bytes)
{
    std::string body(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i)
        body[i] = static_cast<char>(i * 31);
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nCache-Control: public, max-age=3600\r\n"
           "Content-Length: "
        + std::to_string(bytes) + "\r\nConnection: close\r\n\r\n" + body;
}

// Waits (in wall time, bounded) until no exchange is on the wire.
void WaitForTransfers()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (korvan::ZindleHttp::RunningCount() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

// Engine and app folders in a temporary folder for one benchmark.
struct Scope {
    fs::path folder;
    Scope()
    {
        folder = fs::temp_directory_path() / ("korvan-cache-bench-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        engine::AppFolders::SetBase(folder);
        engine::Engine::Options options;
        options.clock = engine::Engine::Clock::Stepped;
        engine::Engine::Init(options);
    }
    ~Scope()
    {
        korvan::ZindleHttp::AbortAll();
        WaitForTransfers();
        engine::ThreadPool::WaitIdle();
        engine::Engine::Shutdown();
        engine::AppFolders::ResetBase();
        fs::remove_all(folder);
    }
};

// Fetches the whole body and runs frames until it arrives (0 when it fails
// or does not arrive within 600 frames).
size_t FetchOnce(korvan::DownloadCache& cache, const std::string& uri)
{
    bool done = false;
    size_t size = 0;
    cache.FetchBytes(uri, [&](std::optional<std::vector<uint8_t>> bytes) {
        size = bytes ? bytes->size() : 0;
        done = true;
    });
    for (int frame = 0; !done && frame < 600; ++frame) {
        WaitForTransfers();
        engine::ThreadPool::WaitIdle();
        engine::Engine::Step();
    }
    return size;
}

void BM_CacheHit(benchmark::State& state)
{
    Scope scope;
    FixedReplyServer server(CacheableReply(static_cast<size_t>(state.range(0))));
    korvan::DownloadCache cache("hits", false, 100, state.range(1) != 0);
    const std::string uri = server.Url("/doc");
    if (FetchOnce(cache, uri) == 0) {
        state.SkipWithError("the first download failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(FetchOnce(cache, uri));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CacheHit)->ArgNames({"bytes", "encrypted"})->Args({1024, 0})->Args({1024, 1})->Args({64 * 1024, 0});

void BM_Download1MB(benchmark::State& state)
{
    Scope scope;
    constexpr size_t SIZE = 1024 * 1024;
    FixedReplyServer server(CacheableReply(SIZE));
    korvan::DownloadCache cache("downloads", false, -1, state.range(0) != 0);
    const std::string uri = server.Url("/big.bin");
    const std::string name = korvan::DownloadCache::GetHashFromUri(uri);
    for (auto _ : state) {
        state.PauseTiming();
        cache.RemoveFile(name);
        state.ResumeTiming();
        if (FetchOnce(cache, uri) != SIZE) {
            state.SkipWithError("the download failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SIZE));
}
BENCHMARK(BM_Download1MB)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
