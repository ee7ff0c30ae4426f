#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <vector>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <httplib.h>

#include "server/ReplayStore.h"

namespace korvan {

// A small HTTP server of ours that publishes a folder of remote documents
// (master configuration, version gate, settings, messages, pictures) on the
// loopback interface, with the cache headers the game's download caches
// read: Date, Last-Modified, ETag and Cache-Control ("public, max-age=N" by
// default). It answers conditional requests with 304 and single byte ranges
// with 206 (416 when unsatisfiable).
//
// A document may carry a sidecar "<file>.headers", a JSON object of header
// names to values that replace the defaults (null removes one), e.g.
// {"Cache-Control": "public, immutable"} or {"Cache-Control": null}.
//
// In test mode it also answers:
//   /_test/status/<code>             that status
//   /_test/delay/<ms>/<path>         <path> after a delay
//   /_test/redirect/<n>/<path>       n redirections, then <path>
//   /_test/redirect-to?location=<a>  one redirection to any address
//   /_test/hang                      no answer until the server stops
//   /_test/chunked/<path>            <path> as a chunked binary reply
//   /_test/echo                      the request (method, headers, body) as JSON
//
// It also takes shared replays (ReplayStore: /replays/...).
class LocalServer {
public:
    struct Options {
        std::filesystem::path root;
        std::string host = "127.0.0.1";
        int port = 0; // 0: any free port
        int maxAge = 60;
        bool testMode = false;
        bool log = false;
        // Replay sharing (see ReplayStore): its limits and the scheme of the
        // links it hands out. A request body larger than the replay limit
        // is refused before it is read.
        ReplayStore::Limits replayLimits;
        std::string linkScheme = "wobbokorvan";
    };

    explicit LocalServer(Options options);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // The underlying server, for handlers of a test (add them before Start).
    httplib::Server& Http() { return server_; }
    // A GET handler for paths matching the pattern, tried before the folder;
    // may be added while the server runs. req.matches holds the groups.
    void Route(const std::string& pattern, httplib::Server::Handler handler);

    // Binds and serves on a thread; false when the port cannot be bound.
    bool Start();
    // Binds and serves on the calling thread until Stop.
    bool Run();
    void Stop();

    int Port() const { return port_; }
    // "http://host:port/".
    std::string BaseUrl() const;
    std::string Url(std::string_view path) const;

    ReplayStore& Replays() { return replays_; }

    // Requests seen for a path (as sent, without the query).
    size_t RequestCount(std::string_view path) const;
    size_t TotalRequests() const;
    void ResetCounts();

    // The byte range of a "Range" header for a body of `total` bytes:
    // nullopt when there is none or it is not a single byte range; a range
    // with first > last when it cannot be satisfied.
    static std::optional<std::pair<int64_t, int64_t>> ParseRange(const httplib::Request& req, int64_t total);
    static std::string HttpDate(std::filesystem::file_time_type time);
    static std::string HttpDateNow();
    static std::string ContentTypeFor(const std::filesystem::path& file);

private:
    bool Bind();
    void Install();
    void ServeFile(const httplib::Request& req, httplib::Response& res, std::string_view path);
    void InstallTestRoutes();
    // Sleeps up to `ms`, less when the server stops; false when stopping.
    bool Pause(int64_t ms);
    std::optional<std::filesystem::path> Resolve(std::string_view path) const;

    Options options_;
    httplib::Server server_;
    ReplayStore replays_;
    std::thread thread_;
    int port_ = 0;
    bool bound_ = false;

    std::mutex routeMutex_;
    std::vector<std::pair<std::regex, httplib::Server::Handler>> routes_;

    mutable std::mutex countMutex_;
    std::map<std::string, size_t, std::less<>> counts_;
    size_t total_ = 0;

    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    std::atomic<bool> stopping_{false};
};

} // namespace korvan
