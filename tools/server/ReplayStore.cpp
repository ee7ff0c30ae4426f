/*
 * Takes a replay through a pending slot and hands it out again by id, all in memory. Submit opens
 * the slot with the announced length and MD5, Upload checks the bytes against both and keeps them
 * in the slot, and Confirm moves them to stored_ under a fresh id that Fetch serves. The handlers
 * may run on several server threads, so pending_ and stored_ are touched only under mutex_. Slots
 * and ids come from the same generator but live in separate maps, so a slot name cannot fetch a
 * file.
 */
#include "server/ReplayStore.h"

#include <cctype>
#include <stdexcept>

#include <openssl/rand.h>

#include <nlohmann/json.hpp>

#include "engine/base/Md5.h"
#include "server/LocalServer.h"

namespace korvan {

namespace {

// Refusals from Submit and Confirm keep the default status 200 and are told apart by their "error"
// member; Upload passes 400 or 404. The replies name short-lived slots, so no cache may keep them.
void Json(httplib::Response& res, const nlohmann::json& body, int status = 200)
{
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body.dump(), "application/json");
}

bool PlainName(std::string_view id)
{
    if (id.empty() || id.size() > 64)
        return false;
    // The cast matters: isalnum is undefined for a negative char, which bytes above 127 can be.
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    return true;
}

} // namespace

ReplayStore::ReplayStore(Limits limits, std::string linkScheme) : limits_(limits), scheme_(std::move(linkScheme)) {}

std::optional<std::string> ReplayStore::DecodeBase64Url(std::string_view text)
{
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    // One character left over carries 6 bits, too few for a byte, so no valid text has this
    // length.
    if (text.size() % 4 == 1)
        return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '-')
            return 62;
        if (c == '_')
            return 63;
        return -1;
    };
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    // Each character adds 6 bits and a byte leaves as soon as 8 are waiting. "TWE" gives 19, 22
    // and 4: after two characters 12 bits wait and 1238 >> 4 is 77 ('M'); after the third 10 wait
    // and the next byte is 97 ('a'). The last 2 bits are dropped. Old bits shifted off the top of
    // the word have already been written.
    for (char c : text) {
        const int v = value(c);
        if (v < 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xff));
        }
    }
    return out;
}

std::string ReplayStore::BaseOf(const httplib::Request& req, const std::string& fallback)
{
    const std::string host = req.get_header_value("Host");
    if (host.empty() || host.size() > 255)
        return fallback;
    // Colons and brackets let "[::1]:8080" pass; a slash, space or quote, which could alter the
    // address built below, selects the fallback.
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != ':' && c != '-' && c != '[' && c != ']')
            return fallback;
    return "http://" + host + "/";
}

std::string ReplayStore::NewId()
{
    static constexpr char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    unsigned char random[16];
    if (RAND_bytes(random, sizeof random) != 1)
        throw std::runtime_error("no random bytes");
    std::string id;
    // sizeof counts the closing zero, hence the minus one: 57 characters, so a random byte of 60
    // picks index 3, 'd'. The 16 letters and digits fit the patterns of the routes in Install.
    for (unsigned char r : random)
        id += alphabet[r % (sizeof alphabet - 1)];
    return id;
}

size_t ReplayStore::StoredCount() const
{
    std::lock_guard lock(mutex_);
    return stored_.size();
}

std::optional<std::string> ReplayStore::Stored(std::string_view id) const
{
    // The lock is not recursive, so a caller must not hold it already. The result is a copy and
    // stays valid after the lock is released.
    std::lock_guard lock(mutex_);
    auto it = stored_.find(id);
    if (it == stored_.end())
        return std::nullopt;
    return it->second;
}

void ReplayStore::Install(httplib::Server& server)
{
    // Must be registered before the last GET route, whose pattern also matches "submit"; the
    // server takes the first match. The handlers capture this, so the store has to outlive their
    // use.
    server.Get("/replays/submit", [this](const httplib::Request& req, httplib::Response& res) { Submit(req, res); });
    server.Post(R"(/replays/upload/([A-Za-z0-9]{1,64}))",
                [this](const httplib::Request& req, httplib::Response& res) { Upload(req, res); });
    server.Post(R"(/replays/confirm/([A-Za-z0-9]{1,64}))",
                [this](const httplib::Request& req, httplib::Response& res) { Confirm(req, res); });
    server.Post(R"(/replays/error/([A-Za-z0-9]{1,64}))", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        // Erasing an unknown slot does nothing, so a repeated report gets 204 as well.
        pending_.erase(std::string(req.matches[1]));
        res.status = 204;
    });
    server.Get(R"(/replays/([A-Za-z0-9_-]{1,64}))",
               [this](const httplib::Request& req, httplib::Response& res) { Fetch(req, res); });
}

void ReplayStore::Submit(const httplib::Request& req, httplib::Response& res)
{
    const std::string lengthText = req.get_param_value("length");
    const std::optional<std::string> md5 = DecodeBase64Url(req.get_param_value("md5"));
    size_t length = 0;
    try {
        size_t used = 0;
        length = std::stoul(lengthText, &used);
        // stoul stops at the first character that is no digit: "12x" uses 2 of 3 characters and is
        // refused. Empty text throws, and both cases end as length 0.
        if (used != lengthText.size())
            length = 0;
    } catch (const std::exception&) {
        length = 0;
    }
    if (length == 0 || !md5 || md5->size() != 16) {
        Json(res, {{"error", "The upload request names no length or digest."}});
        return;
    }
    if (length > limits_.maxBytes) {
        Json(res, {{"error", "The replay is too large to share."}});
        return;
    }
    std::string slot;
    {
        // The limits are checked and the slot added under one lock, so two requests cannot both
        // take the last place.
        std::lock_guard lock(mutex_);
        if (stored_.size() >= limits_.maxReplays) {
            Json(res, {{"error", "The replay store is full."}});
            return;
        }
        if (pending_.size() >= limits_.maxPending) {
            Json(res, {{"error", "Too many uploads at once; try again later."}});
            return;
        }
        do
            slot = NewId();
        while (pending_.count(slot));
        // The empty body marks a slot whose file has not arrived; Confirm refuses it until Upload
        // fills it.
        pending_[slot] = Slot{length, *md5, std::nullopt};
    }
    const std::string base = BaseOf(req, "/");
    Json(res, {{"upgrade", false},
               {"upload", {{"uri", base + "replays/upload/" + slot}, {"method", "POST"}}},
               {"onUploaded", base + "replays/confirm/" + slot},
               {"onError", base + "replays/error/" + slot}});
}

void ReplayStore::Upload(const httplib::Request& req, httplib::Response& res)
{
    const std::string slot(req.matches[1]);
    std::lock_guard lock(mutex_);
    auto it = pending_.find(slot);
    if (it == pending_.end()) {
        Json(res, {{"error", "No such upload."}}, 404);
        return;
    }
    // A mismatch in length or digest drops the slot, so the sender has to start again at Submit.
    if (req.body.size() != it->second.length) {
        pending_.erase(it);
        Json(res, {{"error", "The replay is not the length announced."}}, 400);
        return;
    }
    const engine::Md5::Digest digest = engine::Md5::Of(req.body);
    // Both sides are the 16 raw digest bytes, not hex text.
    if (std::string(digest.begin(), digest.end()) != it->second.md5) {
        pending_.erase(it);
        Json(res, {{"error", "The replay is not the one announced."}}, 400);
        return;
    }
    it->second.body = req.body;
    Json(res, {{"slot", slot}});
}

void ReplayStore::Confirm(const httplib::Request& req, httplib::Response& res)
{
    const std::string slot(req.matches[1]);
    std::string id;
    {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(slot);
        if (it == pending_.end() || !it->second.body) {
            Json(res, {{"error", "Error validating upload."}});
            return;
        }
        // With exceptions off, bad JSON yields a discarded value, which is_object refuses before
        // value() is called on it. The body expected here is the reply Upload gave.
        const nlohmann::json uploadReply = nlohmann::json::parse(req.body, nullptr, false);
        if (!uploadReply.is_object() || uploadReply.value("slot", std::string()) != slot) {
            Json(res, {{"error", "Error validating upload."}});
            return;
        }
        // Checked again because open slots reserve no room: with 499 of 500 stored, two uploads
        // may both pass Submit, and the second to confirm is refused here.
        if (stored_.size() >= limits_.maxReplays) {
            pending_.erase(it);
            Json(res, {{"error", "The replay store is full."}});
            return;
        }
        // An id must not be reused, since Fetch lets clients cache its file for a year.
        do
            id = NewId();
        while (stored_.count(id));
        stored_[id] = std::move(*it->second.body);
        pending_.erase(it);
    }
    Json(res, {{"url", scheme_ + "://replay/" + id}});
}

void ReplayStore::Fetch(const httplib::Request& req, httplib::Response& res)
{
    const std::string id(req.matches[1]);
    std::optional<std::string> body = PlainName(id) ? Stored(id) : std::nullopt;
    if (!body) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }
    // A stored replay never changes.
    res.set_header("Cache-Control", "public, max-age=31536000, immutable");
    res.set_header("ETag", "\"" + engine::Md5::Hex(*body) + "\"");
    const auto total = static_cast<int64_t>(body->size());
    if (auto range = LocalServer::ParseRange(req, total)) {
        // Both ends are inclusive, so 0-99 sends 100 bytes. A first above the last marks a range
        // that cannot be served; the 416 reply tells the total size instead.
        if (range->first > range->second) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(total));
            return;
        }
        res.status = 206;
        res.set_header("Content-Range",
                       "bytes " + std::to_string(range->first) + "-" + std::to_string(range->second) + "/" + std::to_string(total));
        res.set_content(body->substr(static_cast<size_t>(range->first), static_cast<size_t>(range->second - range->first + 1)),
                        "application/octet-stream");
        return;
    }
    res.set_content(*body, "application/octet-stream");
}

} // namespace korvan
