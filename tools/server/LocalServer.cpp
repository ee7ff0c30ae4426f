/*
 * Maps request paths to files under a root folder and answers them over HTTP with validators,
 * sidecar headers and byte ranges. Bind registers the handlers and takes the port; Start then runs
 * the accept loop on a thread of its own, Run on the caller's. A request is counted in the
 * pre-routing handler, then goes to the first handler that matches, with the folder as the last
 * resort: Resolve finds the file and ServeFile builds the reply. Handlers run on several threads
 * at once, so counters, added routes and the stop flag each have their own mutex. Stop wakes
 * waiting handlers before it ends the loop.
 */
#include "server/LocalServer.h"

#include "engine/base/Md5.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvan {

namespace fs = std::filesystem;

namespace {


// nullopt means the file could not be opened; an empty file gives an empty string, so it is still
// served.
std::optional<std::string> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

// Formats as UTC with fixed English names, so the process locale cannot change the header. Time 0
// gives "Thu, 01 Jan 1970 00:00:00 GMT", 29 characters, which fits the buffer. gmtime_r fills a
// local tm, as handlers call this concurrently.
std::string FormatDate(std::time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char out[40];
    std::snprintf(out, sizeof out, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return out;
}

// Takes the one format FormatDate writes and refuses trailing text. timegm reads the fields as
// UTC; mktime would shift them by the local zone.
std::optional<std::time_t> ParseDate(const std::string& text)
{
    std::tm tm{};
    const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    if (!end || *end != '\0')
        return std::nullopt;
    return timegm(&tm);
}

// The file clock may count from another epoch than the system clock, so its value is converted
// before it becomes a time_t.
std::time_t ToTimeT(fs::file_time_type time)
{
    auto sys = std::chrono::file_clock::to_sys(time);
    return std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
}

// Signs, blanks and the empty string are refused here, since std::stoll would accept the first two
// and throw on the last.
bool IsDigits(std::string_view s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Matches an If-None-Match list against an entity tag.
bool EtagListMatches(const std::string& list, const std::string& etag)
{
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        size_t a = item.find_first_not_of(" \t");
        size_t b = item.find_last_not_of(" \t");
        if (a == std::string::npos)
            continue;
        item = item.substr(a, b - a + 1);
        // The weak prefix is dropped, so W/"abc" matches "abc". The quotes stay, because the
        // entity tag passed in carries them too.
        if (item.starts_with("W/"))
            item = item.substr(2);
        if (item == "*" || item == etag)
            return true;
    }
    return false;
}

} // namespace

// options_ is declared before replays_ in the class and so is initialised first; replays_ reads
// its settings from it, not from the moved-from parameter.
LocalServer::LocalServer(Options options)
    : options_(std::move(options)), replays_(options_.replayLimits, options_.linkScheme)
{
    // The 64 KiB on top of the replay limit leave room for a body slightly over maxBytes to get
    // past the library's own check.
    server_.set_payload_max_length(options_.replayLimits.maxBytes + (size_t{64} << 10));
    // Ranges are answered here, not by the HTTP library.
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        // Without this the library would apply the range again to a body ServeFile has already
        // cut. The Range header itself stays in place for ParseRange.
        const_cast<httplib::Request&>(req).ranges.clear();
        {
            // Both counters change under one lock, so the total stays equal to the sum of the
            // paths. Counting comes before routing, so requests that end in 404 are included.
            std::lock_guard lock(countMutex_);
            ++counts_[req.path];
            ++total_;
        }
        if (options_.log)
            std::cout << req.method << " " << req.path << std::endl;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server_.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        // set_header adds to what is there, so a Date from a sidecar would otherwise go out twice.
        if (!res.has_header("Date"))
            res.set_header("Date", HttpDateNow());
    });
    server_.set_keep_alive_max_count(100);
}

LocalServer::~LocalServer()
{
    Stop();
}

// Once bound, further calls do nothing, which keeps the handlers from being registered a second
// time. They are installed before the port is taken, so the first request already finds them.
bool LocalServer::Bind()
{
    if (bound_)
        return true;
    Install();
    if (options_.port == 0) {
        port_ = server_.bind_to_any_port(options_.host);
        bound_ = port_ > 0;
    } else {
        bound_ = server_.bind_to_port(options_.host, options_.port);
        port_ = bound_ ? options_.port : 0;
    }
    return bound_;
}

bool LocalServer::Start()
{
    if (!Bind())
        return false;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Until the loop runs, a stop would be missed and the thread never end.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_.is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server_.is_running();
}

bool LocalServer::Run()
{
    if (!Bind())
        return false;
    return server_.listen_after_bind();
}

// The order matters: handlers waiting in Pause or the hang route are woken first, because the
// listen loop waits for its workers before it returns and the join waits for the loop. The flag is
// set under stopMutex_ so a handler between its check and its wait cannot miss the signal. It is
// never cleared, so later pauses end at once.
void LocalServer::Stop()
{
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    if (bound_)
        server_.stop();
    if (thread_.joinable())
        thread_.join();
}

// The port is 0 until Bind has succeeded, so ask for URLs only after Start.
std::string LocalServer::BaseUrl() const
{
    return "http://" + options_.host + ":" + std::to_string(port_) + "/";
}

std::string LocalServer::Url(std::string_view path) const
{
    // BaseUrl already ends in a slash, so "/a.json" and "a.json" give the same URL.
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    return BaseUrl() + std::string(path);
}

size_t LocalServer::RequestCount(std::string_view path) const
{
    std::lock_guard lock(countMutex_);
    // The map's std::less<> allows a lookup by string_view without a copy, and find adds no entry
    // for an unknown path.
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}

size_t LocalServer::TotalRequests() const
{
    std::lock_guard lock(countMutex_);
    return total_;
}

void LocalServer::ResetCounts()
{
    std::lock_guard lock(countMutex_);
    counts_.clear();
    total_ = 0;
}

// For a body of 1000 bytes, "bytes=0-99" gives (0, 99), "bytes=900-" gives (900, 999),
// "bytes=-200" gives (800, 999) and "bytes=2000-" gives the unsatisfiable marker (1, 0). On
// nullopt ServeFile ignores the header and sends the whole body.
std::optional<std::pair<int64_t, int64_t>> LocalServer::ParseRange(const httplib::Request& req, int64_t total)
{
    if (!req.has_header("Range"))
        return std::nullopt;
    std::string value = req.get_header_value("Range");
    if (!value.starts_with("bytes=") || value.find(',') != std::string::npos)
        return std::nullopt;
    std::string spec = value.substr(6);
    size_t dash = spec.find('-');
    if (dash == std::string::npos)
        return std::nullopt;
    std::string first = spec.substr(0, dash);
    std::string last = spec.substr(dash + 1);
    if (first.empty()) {
        // At most 18 digits are taken, so std::stoll cannot overflow 64 bits.
        if (!IsDigits(last) || last.size() > 18)
            return std::nullopt;
        int64_t suffix = std::stoll(last);
        if (suffix == 0)
            return std::make_pair<int64_t, int64_t>(1, 0);
        // A suffix longer than the body means all of it: 500 of 100 bytes gives (0, 99). An empty
        // body gives (0, -1), which also reads as unsatisfiable.
        return std::make_pair(std::max<int64_t>(0, total - suffix), total - 1);
    }
    if (!IsDigits(first) || first.size() > 18 || (!last.empty() && (!IsDigits(last) || last.size() > 18)))
        return std::nullopt;
    int64_t from = std::stoll(first);
    int64_t to = last.empty() ? total - 1 : std::min<int64_t>(std::stoll(last), total - 1);
    // This compares the end as sent, not the clamped one. For 1000 bytes, "bytes=2000-3000" is
    // well formed and must reach the unsatisfiable case below, while "bytes=5-2" is malformed and
    // ignored.
    if (!last.empty() && std::stoll(last) < from)
        return std::nullopt;
    if (from >= total)
        return std::make_pair<int64_t, int64_t>(1, 0);
    return std::make_pair(from, to);
}

std::string LocalServer::HttpDate(fs::file_time_type time)
{
    return FormatDate(ToTimeT(time));
}

std::string LocalServer::HttpDateNow()
{
    return FormatDate(std::time(nullptr));
}

std::string LocalServer::ContentTypeFor(const fs::path& file)
{
    std::string ext = file.extension().string();
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a non-ASCII byte can be.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".json")
        return "application/json";
    if (ext == ".txt" || ext == ".sig")
        return "text/plain; charset=utf-8";
    if (ext == ".html")
        return "text/html; charset=utf-8";
    if (ext == ".png")
        return "image/png";
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".wav")
        return "audio/wav";
    return "application/octet-stream";
}

// Builds the path segment by segment, then checks where it really leads. Empty segments are
// skipped, so "//a//b" is the same as "a/b". With no root set, nothing resolves.
std::optional<fs::path> LocalServer::Resolve(std::string_view path) const
{
    if (options_.root.empty())
        return std::nullopt;
    fs::path result = options_.root;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view segment = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!segment.empty()) {
            if (segment == "." || segment == ".." || segment.find('\\') != std::string_view::npos
                || segment.find('\0') != std::string_view::npos)
                return std::nullopt;
            result /= std::string(segment);
        }
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    std::error_code ec;
    // Canonical paths have symbolic links resolved, so a link inside the root that leads out of it
    // shows up as a relative path starting with ".." and is refused.
    fs::path canonicalRoot = fs::weakly_canonical(options_.root, ec);
    fs::path canonical = fs::weakly_canonical(result, ec);
    if (ec)
        return std::nullopt;
    auto rel = canonical.lexically_relative(canonicalRoot);
    if (rel.empty() || rel.native().starts_with(".."))
        return std::nullopt;
    // Sidecars are settings for their document, not documents, so they answer like a file that
    // does not exist.
    if (!fs::is_regular_file(canonical, ec) || canonical.extension() == ".headers")
        return std::nullopt;
    return canonical;
}

// Defaults come first, then the sidecar, then the conditional check, then the range, so validators
// changed by a sidecar's ETag count and a 304 wins over a 206. The whole file is read up front
// because the default ETag is the MD5 of its content.
void LocalServer::ServeFile(const httplib::Request& req, httplib::Response& res, std::string_view path)
{
    auto file = Resolve(path);
    std::optional<std::string> body = file ? ReadFile(*file) : std::nullopt;
    if (!body) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }

    std::error_code ec;
    auto modified = fs::last_write_time(*file, ec);
    // nullopt marks a header the sidecar removed. Keys are case-sensitive, so a sidecar has to
    // spell a name exactly as here to replace it.
    std::map<std::string, std::optional<std::string>> headers;
    headers["Cache-Control"] = "public, max-age=" + std::to_string(options_.maxAge);
    headers["ETag"] = "\"" + engine::Md5::Hex(*body) + "\"";
    if (!ec)
        headers["Last-Modified"] = HttpDate(modified);
    headers["Content-Type"] = ContentTypeFor(*file);

    fs::path sidecar = *file;
    sidecar += ".headers";
    if (auto extra = ReadFile(sidecar)) {
        // Parsing without exceptions turns malformed JSON into a value that is no object, so the
        // defaults stay in force.
        auto json = nlohmann::json::parse(*extra, nullptr, false);
        if (json.is_object()) {
            for (auto it = json.begin(); it != json.end(); ++it) {
                if (it->is_null())
                    headers[it.key()] = std::nullopt;
                else
                    headers[it.key()] = it->is_string() ? it->get<std::string>() : it->dump();
            }
        }
    }
    // The type travels through set_content below, so it leaves the map first. A sidecar null falls
    // back to the generic binary type.
    std::string contentType = headers["Content-Type"].value_or("application/octet-stream");
    headers.erase("Content-Type");
    for (const auto& [name, value] : headers) {
        if (value)
            res.set_header(name.c_str(), *value);
    }

    // Conditional requests.
    bool notModified = false;
    // The date is consulted only when there is no If-None-Match or the sidecar removed the ETag.
    if (req.has_header("If-None-Match") && headers["ETag"]) {
        notModified = EtagListMatches(req.get_header_value("If-None-Match"), *headers["ETag"]);
    } else if (req.has_header("If-Modified-Since") && !ec) {
        auto since = ParseDate(req.get_header_value("If-Modified-Since"));
        // Both sides are whole seconds, as the header carries no fraction, so a client returning
        // our Last-Modified gets a 304. An unreadable date gives the full reply.
        notModified = since && ToTimeT(modified) <= *since;
    }
    if (notModified) {
        res.status = 304;
        return;
    }

    auto total = static_cast<int64_t>(body->size());
    if (auto range = ParseRange(req, total)) {
        if (range->first > range->second) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(total));
            return;
        }
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(range->first) + "-" + std::to_string(range->second) + "/"
                                            + std::to_string(total));
        // Both ends are inclusive, hence the + 1: (0, 99) is 100 bytes.
        res.set_content(body->substr(static_cast<size_t>(range->first), static_cast<size_t>(range->second - range->first + 1)),
                        contentType.c_str());
        return;
    }
    res.status = 200;
    res.set_content(*body, contentType.c_str());
}

// Routes are tried in the order they were added and the first match wins, so a later one with the
// same pattern is not reached. An invalid pattern throws std::regex_error.
void LocalServer::Route(const std::string& pattern, httplib::Server::Handler handler)
{
    std::lock_guard lock(routeMutex_);
    routes_.emplace_back(std::regex(pattern), std::move(handler));
}

bool LocalServer::Pause(int64_t ms)
{
    std::unique_lock lock(stopMutex_);
    // Waiting on the condition instead of sleeping lets Stop cut the delay short; the mutex is
    // released meanwhile, so several requests can pause together.
    stopSignal_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
    return !stopping_;
}

// The library tries GET handlers in the order of registration, so the catch-all pattern must stay
// last or it would hide the test and replay routes.
void LocalServer::Install()
{
    if (options_.testMode)
        InstallTestRoutes();
    auto serve = [this](const httplib::Request& req, httplib::Response& res) {
        // The handler is copied out and run after the lock is released, so a slow one does not
        // hold up other requests and one may call Route itself.
        httplib::Server::Handler handler;
        {
            std::lock_guard lock(routeMutex_);
            for (const auto& [pattern, h] : routes_) {
                std::smatch match;
                if (std::regex_match(req.path, match, pattern)) {
                    // The groups point into req.path, which lives as long as the request, so they
                    // remain valid in the handler.
                    const_cast<httplib::Request&>(req).matches = match;
                    handler = h;
                    break;
                }
            }
        }
        if (handler)
            handler(req, res);
        else
            ServeFile(req, res, req.path);
    };
    replays_.Install(server_);
    server_.Get(R"(/.*)", serve);
}

void LocalServer::InstallTestRoutes()
{
    server_.Get(R"(/_test/status/(\d{3}))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        res.set_content("status " + std::string(req.matches[1]), "text/plain");
    });
    // Seven digits cap the delay at 9,999,999 ms, about 2 hours 46 minutes, and keep the
    // conversion from failing.
    server_.Get(R"(/_test/delay/(\d{1,7})(/.*))", [this](const httplib::Request& req, httplib::Response& res) {
        if (!Pause(std::stoll(req.matches[1]))) {
            res.status = 503;
            return;
        }
        ServeFile(req, res, std::string(req.matches[2]));
    });
    server_.Get(R"(/_test/redirect/(\d{1,3})(/.*))", [this](const httplib::Request& req, httplib::Response& res) {
        int remaining = std::stoi(req.matches[1]);
        std::string rest = req.matches[2];
        if (remaining <= 0) {
            ServeFile(req, res, rest);
            return;
        }
        // Each hop lowers the number: /2/a.json leads to /1/a.json, then /0/a.json, which serves
        // the file after two redirections.
        res.set_redirect("/_test/redirect/" + std::to_string(remaining - 1) + rest, 302);
    });
    server_.Get("/_test/redirect-to", [](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect(req.get_param_value("location"), 302);
    });
    server_.Get("/_test/hang", [this](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(stopMutex_);
        // The wait has no timeout and occupies a worker of the server until Stop sets the flag.
        stopSignal_.wait(lock, [this] { return stopping_.load(); });
        res.status = 503;
    });
    server_.Get(R"(/_test/chunked(/.*))", [this](const httplib::Request& req, httplib::Response& res) {
        auto file = Resolve(std::string(req.matches[1]));
        auto body = file ? ReadFile(*file) : std::nullopt;
        if (!body) {
            res.status = 404;
            return;
        }
        // The provider runs after this handler has returned, so it shares ownership of the body
        // instead of referring to a local.
        auto shared = std::make_shared<std::string>(std::move(*body));
        res.set_header("Cache-Control", "public, max-age=" + std::to_string(options_.maxAge));
        res.set_chunked_content_provider("application/octet-stream", [shared](size_t offset, httplib::DataSink& sink) {
            // Small chunks, so the reply really arrives in pieces.
            constexpr size_t CHUNK = 4096;
            if (offset < shared->size())
                sink.write(shared->data() + offset, std::min(CHUNK, shared->size() - offset));
            // A body of 10000 bytes goes out at offsets 0, 4096 and 8192, and the last call ends
            // the reply. An empty body ends on the first call with nothing written.
            if (offset + CHUNK >= shared->size())
                sink.done();
            return true;
        });
    });
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
        nlohmann::ordered_json out;
        out["method"] = req.method;
        out["path"] = req.path;
        nlohmann::ordered_json headers = nlohmann::ordered_json::object();
        // Assignment by name keeps one value per header, so for a repeated header the last one
        // shows.
        for (const auto& [name, value] : req.headers)
            headers[name] = value;
        out["headers"] = headers;
        out["body"] = req.body;
        res.set_content(out.dump(), "application/json");
    };
    server_.Get("/_test/echo", echo);
    server_.Post("/_test/echo", echo);
    server_.Put("/_test/echo", echo);
}

} // namespace korvan
