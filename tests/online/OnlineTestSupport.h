#pragma once

// Shared fixtures of the online tests: a temporary app folder, the engine
// with its stepped clock, a frame pump that lets transfers finish before
// real time moves on, and a raw TCP server for replies no HTTP library
// would send.

#include <gtest/gtest.h>

#include "server/RawReplyServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <curl/curl.h>

#include "core/Global.h"
#include "engine/io/AppFolders.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/base/ThreadPool.h"
#include "online/ZindleHttp.h"

namespace korvan::test {

namespace fs = std::filesystem;

inline fs::path MakeTempFolder(const std::string& tag)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::temp_directory_path()
        / ("korvan-online-" + std::to_string(::getpid()) + "-" + tag + "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline void WriteFile(const fs::path& path, std::string_view text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Percent-encodes a text for a query value.
inline std::string EncodeUrl(const std::string& text)
{
    char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
    std::string out = escaped ? escaped : "";
    curl_free(escaped);
    return out;
}

// Waits (in wall time, bounded) until no exchange is on the wire, so that a
// frame's real-time step never races a local transfer.
inline void WaitForTransfers()
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ZindleHttp::RunningCount() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Runs frames until `done` holds (or maxFrames frames); true when it holds.
inline bool Pump(const std::function<bool()>& done, int maxFrames = 600)
{
    for (int i = 0; i < maxFrames; ++i) {
        if (done())
            return true;
        WaitForTransfers();
        engine::ThreadPool::WaitIdle();
        engine::Engine::Step();
    }
    return done();
}

// The persistent global object, on which the waiting tasks run.
inline Global* CreateGlobal()
{
    return engine::GameObject::Create("Global")->AddComponent<Global>();
}

// Runs exactly `frames` frames without waiting for transfers (real time
// advances by the stepped clock's delta each frame).
inline void StepFrames(int frames)
{
    for (int i = 0; i < frames; ++i)
        engine::Engine::Step();
}

// The engine with a stepped clock and app folders in a temporary folder.
class OnlineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = MakeTempFolder("app");
        engine::AppFolders::SetBase(folder_);
        engine::Engine::Options options;
        options.clock = engine::Engine::Clock::Stepped;
        engine::Engine::Init(options);
    }
    void TearDown() override
    {
        ZindleHttp::AbortAll();
        WaitForTransfers();
        engine::ThreadPool::WaitIdle();
        engine::Engine::Shutdown();
        engine::AppFolders::ResetBase();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    fs::path folder_;
};

// A server that answers every connection with the same raw bytes.
using RawServer = korvan::tools::RawReplyServer;

// A port on 127.0.0.1 with nothing listening.
inline int ClosedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

} // namespace korvan::test
