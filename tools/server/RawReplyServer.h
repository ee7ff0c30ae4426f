#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace korvan::tools {

// A TCP server on 127.0.0.1 (a free port) that answers every connection,
// one at a time, with the same raw bytes once it has read the request head,
// then closes it. For tests and benchmarks of the HTTP client that need
// replies a real server would not send.
class RawReplyServer {
public:
    explicit RawReplyServer(std::string reply);
    ~RawReplyServer();
    RawReplyServer(const RawReplyServer&) = delete;
    RawReplyServer& operator=(const RawReplyServer&) = delete;

    std::string Url(const std::string& path = "/") const;

private:
    void Serve();

    std::string reply_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace korvan::tools
