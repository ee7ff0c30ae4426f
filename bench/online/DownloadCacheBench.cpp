// Download cache: answers from a fresh entry per second, and a 1 MB download
// stored through the cache, against a loopback server started here.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/AppFolders.h"
#include "engine/Engine.h"
#include "online/DownloadCache.h"

namespace {

namespace fs = std::filesystem;

// Answers every connection with one fixed reply, then closes it.
class FixedReplyServer {
public:
    explicit FixedReplyServer(std::string reply) : reply_(std::move(reply))
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 16);
        thread_ = std::thread([this] {
            while (true) {
                int client = ::accept(fd_, nullptr, nullptr);
                if (client < 0 || stop_) {
                    if (client >= 0)
                        ::close(client);
                    return;
                }
                char buffer[4096];
                std::string request;
                while (request.find("\r\n\r\n") == std::string::npos) {
                    ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                    if (n <= 0)
                        break;
                    request.append(buffer, static_cast<size_t>(n));
                }
                size_t sent = 0;
                while (sent < reply_.size()) {
                    ssize_t n = ::send(client, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += static_cast<size_t>(n);
                }
                ::shutdown(client, SHUT_RDWR);
                ::close(client);
            }
        });
    }
    ~FixedReplyServer()
    {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    std::string reply_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::string CacheableReply(size_t bytes)
{
    std::string body(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i)
        body[i] = static_cast<char>(i * 31);
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nCache-Control: public, max-age=3600\r\n"
           "Content-Length: "
        + std::to_string(bytes) + "\r\nConnection: close\r\n\r\n" + body;
}

// Engine and app folders in a temporary folder for one benchmark.
struct Scope {
    fs::path folder;
    Scope()
    {
        folder = fs::temp_directory_path() / ("korvan-cache-bench-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        engine::AppFolders::SetBase(folder);
        engine::Engine::Init();
    }
    ~Scope()
    {
        engine::Engine::Shutdown();
        engine::AppFolders::ResetBase();
        fs::remove_all(folder);
    }
};

// Fetches the whole body and runs frames until it arrives.
size_t FetchOnce(korvan::DownloadCache& cache, const std::string& uri)
{
    bool done = false;
    size_t size = 0;
    cache.FetchBytes(uri, [&](std::optional<std::vector<uint8_t>> bytes) {
        size = bytes ? bytes->size() : 0;
        done = true;
    });
    while (!done)
        engine::Engine::Step();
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
