#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <httplib.h>

namespace korvan {

// Replay sharing on the local server, in the game's three steps:
//   GET  /replays/submit?length=N&md5=D   the upload plan: "upload",
//        "onUploaded" and "onError" addresses for one upload slot, or
//        {"error": "..."} when the file is too large or the store is full
//   POST /replays/upload/<slot>           the file: exactly N bytes whose
//        MD5 (URL-safe Base64, no padding) is D; the reply names the slot
//   POST /replays/confirm/<slot>          stores the file under a new id;
//        {"url": "<scheme>://replay/<id>"}
//   POST /replays/error/<slot>            the game's failure report; the
//        slot is dropped
//   GET  /replays/<id>                    the file (single byte ranges too)
// Files are held in memory, at most maxReplays of them and maxBytes each
// (a larger request body is refused before it is read); at most
// maxPending upload slots are open at once.
class ReplayStore {
public:
    struct Limits {
        size_t maxBytes = size_t{8} << 20;
        size_t maxReplays = 500;
        size_t maxPending = 32;
    };

    ReplayStore(Limits limits, std::string linkScheme);

    // Adds the routes (before any catch-all GET of the server).
    void Install(httplib::Server& server);

    size_t StoredCount() const;
    // A stored file, or none.
    std::optional<std::string> Stored(std::string_view id) const;

    // The address a request reached this server at ("http://host:port/"),
    // from its Host header; the fallback when that is missing or odd.
    static std::string BaseOf(const httplib::Request& req, const std::string& fallback);
    static std::optional<std::string> DecodeBase64Url(std::string_view text);

private:
    struct Slot {
        size_t length = 0;
        std::string md5;
        std::optional<std::string> body;
    };

    void Submit(const httplib::Request& req, httplib::Response& res);
    void Upload(const httplib::Request& req, httplib::Response& res);
    void Confirm(const httplib::Request& req, httplib::Response& res);
    void Fetch(const httplib::Request& req, httplib::Response& res);
    static std::string NewId();

    Limits limits_;
    std::string scheme_;
    mutable std::mutex mutex_;
    std::map<std::string, Slot, std::less<>> pending_;
    std::map<std::string, std::string, std::less<>> stored_;
};

} // namespace korvan
