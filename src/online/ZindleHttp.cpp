/*
 * Runs HTTP exchanges with libcurl, one per ZindleHttp object. The Request overloads fill in the
 * request, and Start registers the object and hands it to HttpWaiter. Perform does the blocking
 * transfer on a pool thread, with curl's callbacks gathering the reply in a Transfer, then stores
 * text, bytes or an error, and Finish raises the completion flag. Poll waits for that flag, calls
 * onResponse once and aborts an exchange that takes too long. The code after that makes the common
 * headers and converts HTTP dates.
 */
#include "online/ZindleHttp.h"

#include "core/Utf8.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

#include <curl/curl.h>

#include "engine/base/Log.h"
#include "online/HttpWaiter.h"
#include "online/ZindleHttpCert.h"
#include "platform/ApplicationInfo.h"
#include "platform/DeviceLocale.h"

namespace korvan {

namespace {

// Hop-by-hop headers (RFC 9110 section 7.6.1), Host and Content-Length,
// compared without case.
bool IsConnectionHeader(std::string_view name)
{
    // Entries must be in lower case, because the name is lowered before it is compared with them.
    static constexpr std::string_view names[] = {"connection", "keep-alive", "proxy-authenticate",
                                                 "proxy-authorization", "proxy-connection", "te", "trailer",
                                                 "transfer-encoding", "upgrade", "host", "content-length"};
    std::string lower(name);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view n : names)
        if (lower == n)
            return true;
    return false;
}

// Guards the set below, which is changed by the threads that start and finish exchanges.
std::mutex registryMutex;
// Plain pointers to the exchanges between Start and Finish. AbortAll follows them under the lock,
// and Finish needs the same lock to remove one, so a pointer found here belongs to an exchange
// that has not finished.
std::unordered_set<ZindleHttp*> running;

std::mutex languageMutex;
std::function<std::string()> languageProvider;

// Several pool threads may reach Perform at once, yet curl's global set-up has to run once, before
// the first handle is made.
std::once_flag curlInitOnce;

// ASCII letters, digits and the listed marks. Space, colon and line breaks are not among them, so
// a method or header name holding one fails IsToken.
bool IsTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsToken(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), IsTokenChar);
}

// A header value must not break out of its line.
bool IsSafeHeaderValue(std::string_view s)
{
    return std::none_of(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// Line ends are cut only at the back, where the header lines delivered by curl carry them.
std::string Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

bool HasHttpScheme(std::string_view uri)
{
    auto starts = [&](std::string_view p) { return uri.size() >= p.size() && EqualsNoCase(uri.substr(0, p.size()), p); };
    return starts("http://") || starts("https://");
}

// Stands in when the status line has no reason text, as with HTTP/2. An unlisted code gives an
// empty phrase, so the message for 418 ends in "(418) .".
std::string ReasonPhrase(int32_t status)
{
    switch (status) {
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 416: return "Requested Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
    }
}

// Used by Perform for transfers that failed without a usable reply; codes not listed become
// UnknownError.
int32_t StatusOf(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return WebExceptionStatus::NameResolutionFailure;
    case CURLE_COULDNT_RESOLVE_PROXY: return WebExceptionStatus::ProxyNameResolutionFailure;
    case CURLE_COULDNT_CONNECT: return WebExceptionStatus::ConnectFailure;
    case CURLE_ABORTED_BY_CALLBACK: return WebExceptionStatus::RequestCanceled;
    case CURLE_OPERATION_TIMEDOUT: return WebExceptionStatus::Timeout;
    case CURLE_SEND_ERROR: return WebExceptionStatus::SendFailure;
    case CURLE_RECV_ERROR: return WebExceptionStatus::ReceiveFailure;
    case CURLE_GOT_NOTHING: return WebExceptionStatus::ConnectionClosed;
    case CURLE_PEER_FAILED_VERIFICATION: return WebExceptionStatus::TrustFailure;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED: return WebExceptionStatus::SecureChannelFailure;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING: return WebExceptionStatus::ServerProtocolViolation;
    default: return WebExceptionStatus::UnknownError;
    }
}

// The length as a number, or -1 when it is missing or not made of digits only: "1024" gives 1024,
// "-5" and "1,2" give -1. At most 18 digits are taken, so the value is below 10^18 and stoll
// cannot overflow.
int64_t ParseLength(std::string_view s)
{
    std::string t = Trim(s);
    if (t.empty() || t.size() > 18 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stoll(t);
}

// What the pool thread gathers while curl runs.
struct Transfer {
    ZindleHttp* http = nullptr;
    // Points at the exchange's abort_ flag, which other threads set and OnProgress reads.
    const std::atomic<bool>* abort = nullptr;
    HttpResponse reply;
    // True once a status line has arrived; without one Perform has no reply to hand over.
    bool haveStatus = false;
    bool bodyStarted = false;
    // Set when OnBody stopped the transfer on purpose because of the status, so Perform reports
    // the HTTP error and not curl's write error.
    bool errorStatus = false;
    bool overCap = false;
    bool textual = false;
    // The declared body length; -1 when it is unknown or the reply is chunked.
    int64_t declared = -1;
    int64_t cap = HttpRequest::DEFAULT_MAX_BODY_LENGTH;
    std::vector<uint8_t> body;
    // The host of each TLS connection made, redirections included; a deque
    // keeps the names where the certificate checks find them.
    std::deque<std::string> hosts;
};

// curl calls this once per header line. Returning anything but the full size would end the
// transfer.
size_t OnHeader(char* buffer, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string_view line(buffer, n);
    if (line.starts_with("HTTP/")) {
        // A new reply (a redirection, an interim 1xx or the final one):
        // nothing of an earlier reply is kept.
        t->reply = HttpResponse{};
        t->haveStatus = true;
        t->bodyStarted = false;
        t->declared = -1;
        t->body.clear();
        // "HTTP/1.1 404 Not Found" gives the code "404" and the description "Not Found". When no
        // second space follows, the rest of the line is the code and the description stays empty.
        size_t sp = line.find(' ');
        if (sp != std::string_view::npos) {
            std::string_view rest = line.substr(sp + 1);
            size_t sp2 = rest.find(' ');
            std::string code = Trim(rest.substr(0, sp2));
            // Any other form leaves the status code at its default; Perform fills in curl's own
            // response code when that is 0.
            if (code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
                t->reply.statusCode = std::stoi(code);
            if (sp2 != std::string_view::npos)
                t->reply.statusDescription = Trim(rest.substr(sp2 + 1));
        }
        return n;
    }
    size_t colon = line.find(':');
    // Skips the blank line that ends the headers and lines without a name. Splitting at the first
    // colon keeps later ones, such as those of a time, in the value.
    if (colon != std::string_view::npos && colon > 0) {
        std::string name = Trim(line.substr(0, colon));
        std::string value = Trim(line.substr(colon + 1));
        if (EqualsNoCase(name, "Content-Type"))
            t->reply.contentType = value;
        t->reply.headers.emplace_back(std::move(name), std::move(value));
    }
    return n;
}

// Appends a piece of the body. Returning 0 for a piece makes curl stop with a write error;
// errorStatus or overCap records the reason first.
size_t OnBody(char* buffer, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // The headers are complete when the first piece arrives, so status and length are judged once,
    // here.
    if (!t->bodyStarted) {
        t->bodyStarted = true;
        int32_t status = t->reply.statusCode;
        if (status >= 400 || status == 304) {
            // The body of an error reply is not read.
            t->errorStatus = true;
            return 0;
        }
        t->textual = t->reply.IsTextual();
        auto encoding = t->reply.GetHeader("Transfer-Encoding");
        // The length of a chunked reply is not known in advance, so a Content-Length sent beside
        // it is ignored.
        bool chunked = encoding && encoding->find("chunked") != std::string::npos;
        if (!chunked) {
            if (auto length = t->reply.GetHeader("Content-Length"))
                t->declared = ParseLength(*length);
        }
        // Must come before the reserve, or a server could make the client allocate any size by
        // declaring it. With a cap of 1000, a declared 5000 is refused before a byte is stored.
        if (t->declared > t->cap) {
            t->overCap = true;
            return 0;
        }
        if (t->declared > 0)
            t->body.reserve(static_cast<size_t>(t->declared));
    }
    // Counts what really arrives, since the declared length may be absent. With a cap of 1000 and
    // 900 bytes held, a piece of 200 is refused.
    if (static_cast<int64_t>(t->body.size() + n) > t->cap) {
        t->overCap = true;
        return 0;
    }
    t->body.insert(t->body.end(), reinterpret_cast<const uint8_t*>(buffer), reinterpret_cast<const uint8_t*>(buffer) + n);
    return n;
}

// A result other than 0 makes curl end with CURLE_ABORTED_BY_CALLBACK. An abort therefore takes
// effect at the next progress call, not at once.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    return t->abort->load(std::memory_order_relaxed) ? 1 : 0;
}

std::string HostOf(const std::string& uri);

// Called before each TLS connection: the certificate is checked against the
// host being connected to, which after a redirection is the new one.
CURLcode OnSslContext(CURL* curl, void* sslContext, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    char* effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    // The verifier keeps a pointer to this name. The Transfer lives in Perform's frame until the
    // curl handle is cleaned up, so the name lasts as long as the connection.
    t->hosts.push_back(effective ? HostOf(effective) : std::string());
    ZindleHttpCert::InstallVerifier(sslContext, &t->hosts.back());
    return CURLE_OK;
}

// Uses curl's own URL parser, so the name is read by the same rules as the connection's. The
// result is empty when the address cannot be parsed or has no host.
std::string HostOf(const std::string& uri)
{
    std::string host;
    CURLU* u = curl_url();
    if (u && curl_url_set(u, CURLUPART_URL, uri.c_str(), 0) == CURLUE_OK) {
        char* h = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h)
            host = h;
        curl_free(h);
    }
    curl_url_cleanup(u);
    return host;
}

// Sunday is first because weekday::c_encoding counts from 0 for Sunday. Names must stay three
// letters long, as TryParseDate cuts them out at fixed positions.
constexpr const char* DAY_NAMES[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MONTH_NAMES[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

// ---- requests -------------------------------------------------------------

std::shared_ptr<ZindleHttp> ZindleHttp::Request(HttpRequest request, std::optional<std::vector<uint8_t>> body,
                                                std::optional<std::string> contentType)
{
    ZindleHttpCert::Init();
    // Runs after the other overloads have added their own headers, and before Start, since Perform
    // reads the request on another thread.
    AttachHeaders(request);
    auto http = std::make_shared<ZindleHttp>();
    http->timeout = DEFAULT_TIMEOUT;
    http->request = std::move(request);
    // An empty body is still a body and gets a length of 0 and a content type; only nullopt means
    // none.
    if (body) {
        http->request.contentLength = static_cast<int64_t>(body->size());
        http->request.contentType = contentType ? *contentType : "application/binary";
        http->data = std::move(body);
    }
    // Must stay last: from here on the pool thread reads the request and the data, so both have to
    // be filled in.
    http->Start();
    return http;
}

std::shared_ptr<ZindleHttp> ZindleHttp::Request(std::string_view method, std::string_view uri,
                                                std::optional<std::vector<uint8_t>> body,
                                                std::optional<std::string> contentType)
{
    return Request(HttpRequest(std::string(method), std::string(uri)), std::move(body), std::move(contentType));
}

std::shared_ptr<ZindleHttp> ZindleHttp::Request(std::string_view method, std::string_view uri, std::string_view bodyText,
                                                std::optional<std::string> contentType)
{
    std::vector<uint8_t> body(bodyText.begin(), bodyText.end());
    return Request(method, uri, std::move(body), contentType ? std::move(contentType) : std::optional<std::string>("text/plain"));
}

std::shared_ptr<ZindleHttp> ZindleHttp::Request(std::string_view method, std::string_view uri,
                                                const std::map<std::string, std::string>& headers)
{
    HttpRequest request{std::string(method), std::string(uri)};
    for (const auto& [name, value] : headers)
        request.AddHeader(name, value);
    return Request(std::move(request));
}

std::shared_ptr<ZindleHttp> ZindleHttp::Request(const nlohmann::json& descriptor, std::optional<std::vector<uint8_t>> body,
                                                std::optional<std::string> contentType)
{
    // A bare address needs no further members; whether a body was passed decides between POST and
    // GET.
    if (descriptor.is_string()) {
        HttpRequest request(body ? "POST" : "GET", descriptor.get<std::string>());
        return Request(std::move(request), std::move(body), std::move(contentType));
    }
    if (!descriptor.is_object())
        throw std::logic_error("a request descriptor must be an address or an object");

    // Absent members give a null pointer. Each use below also checks the type, so a member of the
    // wrong type is mostly treated as absent and does not raise an error.
    auto member = [&](const char* key) -> const nlohmann::json* {
        auto it = descriptor.find(key);
        return it == descriptor.end() ? nullptr : &*it;
    };
    // Header values need not be strings in the document: the number 5 is sent as "5".
    auto asText = [](const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };

    HttpRequest request;
    if (auto* uri = member("uri"); uri && uri->is_string())
        request.uri = uri->get<std::string>();
    if (auto* headers = member("headers"); headers && headers->is_object()) {
        for (auto it = headers->begin(); it != headers->end(); ++it) {
            // The connection's own headers, the host and the body length
            // are the client's to set, never the server's.
            if (IsConnectionHeader(it.key())) {
                engine::Log::Warning("http: dropped the header \"" + it.key() + "\" a server's request descriptor set");
                continue;
            }
            request.AddHeader(it.key(), asText(it.value()));
        }
    }
    if (auto* referer = member("referer"); referer && referer->is_string())
        request.SetHeader("Referer", referer->get<std::string>());
    // An end is used only when 0 <= range <= rangeEnd: 100 with 199 asks for those 100 bytes,
    // while 100 with 50 adds no range. Without an end, range goes on alone and may be negative.
    if (auto* range = member("range"); range && range->is_number_integer()) {
        int64_t from = range->get<int64_t>();
        auto* rangeEnd = member("rangeEnd");
        if (rangeEnd && rangeEnd->is_number_integer()) {
            int64_t to = rangeEnd->get<int64_t>();
            if (from >= 0 && to >= from)
                request.AddRange(from, to);
        } else {
            request.AddRange(from);
        }
    }
    if (auto* type = member("contentType"); type && type->is_string())
        contentType = type->get<std::string>();
    // Replaces the body passed as an argument. Text is sent as it is, and other JSON values in
    // their serialised form. The default type applies only when neither the descriptor nor the
    // caller named one, which is why contentType is read first.
    if (auto* b = member("body")) {
        std::string payload;
        std::string defaultType;
        if (b->is_string()) {
            payload = b->get<std::string>();
            defaultType = "text/plain";
        } else {
            payload = b->dump();
            defaultType = "application/json";
        }
        body = std::vector<uint8_t>(payload.begin(), payload.end());
        if (!contentType)
            contentType = defaultType;
    }
    // Handled after the body, because without a method the presence of a body selects POST. An
    // explicit GET drops the body.
    if (auto* method = member("method"); method && method->is_string()) {
        request.method = method->get<std::string>();
        if (request.method == "GET")
            body.reset();
    } else {
        request.method = body ? "POST" : "GET";
    }
    int32_t timeout = DEFAULT_TIMEOUT;
    // Clamped before the narrowing cast: -5 becomes 0 and a value above INT32_MAX becomes
    // INT32_MAX.
    if (auto* t = member("timeout"); t && t->is_number_integer())
        timeout = static_cast<int32_t>(std::clamp<int64_t>(t->get<int64_t>(), 0, INT32_MAX));

    auto http = Request(std::move(request), std::move(body), std::move(contentType));
    // Set afterwards because Request stores the default. Perform does not read the timeout; only
    // Poll does.
    http->timeout = timeout;
    return http;
}

// ---- the exchange ---------------------------------------------------------

void ZindleHttp::Start()
{
    {
        // Registered before the hand-over: a quick exchange could otherwise finish first, and its
        // pointer would then enter the set with nobody left to remove it. The block frees the lock
        // before Begin, as Finish takes the same one.
        std::lock_guard lock(registryMutex);
        running.insert(this);
    }
    // shared_from_this needs an object already owned by a shared_ptr, which Request provides.
    HttpWaiter::Begin(shared_from_this());
}

// Every way out of Perform must end here, or Poll would never deliver the result and the pointer
// would stay in the set. The release store comes last so that a thread which sees the flag with an
// acquire load also sees the results written before it.
void ZindleHttp::Finish()
{
    {
        std::lock_guard lock(registryMutex);
        running.erase(this);
    }
    complete_.store(true, std::memory_order_release);
}

// Only asks for the stop. The exchange still ends through Perform and Finish, and its handler is
// still called by Poll. Relaxed order is enough, as no other data is passed along with the flag.
void ZindleHttp::Abort()
{
    abort_.store(true, std::memory_order_relaxed);
}

void ZindleHttp::AbortAll()
{
    std::lock_guard lock(registryMutex);
    for (ZindleHttp* http : running)
        http->abort_.store(true, std::memory_order_relaxed);
}

size_t ZindleHttp::RunningCount()
{
    std::lock_guard lock(registryMutex);
    return running.size();
}

// True once the result has been delivered, so the caller can stop polling; false while the
// exchange is still running.
bool ZindleHttp::Poll(double now)
{
    if (delivered_)
        return true;
    // The timeout counts from the first poll, not from Start.
    if (!firstPoll_)
        firstPoll_ = now;
    if (IsComplete()) {
        // Marked as delivered and the handler moved out before the call, so a nested Poll cannot
        // deliver twice. Moving also frees what the handler captured once it has run, even if that
        // is this exchange itself.
        delivered_ = true;
        ResponseHandler handler = std::move(onResponse);
        onResponse = nullptr;
        if (handler) {
            // An exception from one handler is logged here, so it does not reach the polling code.
            try {
                handler(*this);
            } catch (const std::exception& e) {
                engine::Log::Warning(std::string("HTTP response handler failed: ") + e.what());
            } catch (...) {
                engine::Log::Warning("HTTP response handler failed");
            }
        }
        return true;
    }
    // With a timeout of 30 and a first poll at 100, the first poll after 130 asks for the abort.
    // The result is still false: the cancelled exchange is delivered by a later poll.
    if (now - *firstPoll_ > static_cast<double>(timeout))
        Abort();
    return false;
}

// Runs on a pool thread: the whole exchange, then the completion flag.
void ZindleHttp::Perform()
{
    std::call_once(curlInitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    // Refused before a curl handle exists. As on the other early exits, the error is stored, the
    // body released and Finish called, so the caller hears of it through the handler as usual.
    if (!HasHttpScheme(request.uri)) {
        webException = WebExceptionStatus::UnknownError;
        errorMessage = "Only http and https addresses can be fetched: '" + request.uri + "'";
        data.reset();
        Finish();
        return;
    }
    // The method is written into the request line, so a space or line break in it would change the
    // request.
    if (!IsToken(request.method)) {
        webException = WebExceptionStatus::UnknownError;
        errorMessage = "Invalid HTTP method '" + request.method + "'";
        data.reset();
        Finish();
        return;
    }

    Transfer t;
    t.http = this;
    t.abort = &abort_;
    t.cap = request.maxBodyLength;

    CURL* curl = curl_easy_init();
    if (!curl) {
        webException = WebExceptionStatus::UnknownError;
        errorMessage = "The HTTP client could not be created";
        data.reset();
        Finish();
        return;
    }
    // curl writes its detailed message here during the transfer, so the buffer must outlive the
    // handle. It starts zeroed; an empty text later means that there is no detail.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headerList = nullptr;

    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_URL, request.uri.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirections have their own protocol list; this keeps them to http and https as well.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Stops curl from using signals for its timeouts, which are not fit for a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, OnSslContext);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // Without this curl does not call OnProgress, and neither Abort nor the timeout in Poll could
    // end a transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

    const std::string& method = request.method;
    if (method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
        // Other methods, such as PUT, are sent in the form of a POST with only the method's name
        // replaced.
        if (method != "POST")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        // A null payload would make curl ask its read callback for the body; a pointer to an empty
        // text with size 0 sends an empty one.
        static const char empty[] = "";
        const void* payload = data && !data->empty() ? static_cast<const void*>(data->data()) : empty;
        // The size is given explicitly because the payload may contain zero bytes. curl does not
        // copy the payload, so data must stay untouched until the transfer is over.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data ? data->size() : 0));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload);
    }
    if (data && method != "GET" && method != "HEAD") {
        // The content type may come from a server's request descriptor: one
        // that would break out of its header line is not sent (and the
        // client's own default is held back too).
        bool safeType = IsSafeHeaderValue(request.contentType);
        headerList = curl_slist_append(headerList, safeType ? ("Content-Type: " + request.contentType).c_str() : "Content-Type:");
    }
    if (request.rangeStart) {
        // A negative start asks for the end of the document: -500 gives "-500", the last 500
        // bytes. 100 gives "100-", and with an end of 199 it becomes "100-199".
        std::string range = *request.rangeStart < 0 ? std::to_string(*request.rangeStart)
                                                    : std::to_string(*request.rangeStart) + "-";
        if (request.rangeEnd && *request.rangeStart >= 0)
            range += std::to_string(*request.rangeEnd);
        curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    }
    for (const auto& [name, value] : request.headers) {
        // A header that cannot be written on one line is left out silently, and the request goes
        // on without it.
        if (!IsToken(name) || !IsSafeHeaderValue(value))
            continue;
        headerList = curl_slist_append(headerList, (name + ": " + value).c_str());
    }
    // An entry without a value removes a header that curl would add itself. Here that is "Expect:
    // 100-continue", which makes the client wait for an interim reply before a larger body.
    headerList = curl_slist_append(headerList, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);

    CURLcode code = curl_easy_perform(curl);

    long statusCode = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &statusCode);
    char* effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    if (t.haveStatus) {
        t.reply.responseUri = effective ? effective : request.uri;
        if (auto length = t.reply.GetHeader("Content-Length"))
            t.reply.contentLength = ParseLength(*length);
        if (t.reply.statusCode == 0)
            t.reply.statusCode = static_cast<int32_t>(statusCode);
    }
    std::string curlText = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));

    int32_t finalStatus = t.reply.statusCode;
    // Must match the status test in OnBody. Here it also catches error replies without a body, for
    // which OnBody is not called.
    bool isErrorStatus = t.haveStatus && (finalStatus >= 400 || finalStatus == 304);

    // The order of the cases matters: a stop made by OnBody is a write error to curl, so the flags
    // are tested before the code. Both conditions are needed here, so that an abort asked for
    // after curl had finished does not throw away a complete reply.
    if (abort_.load() && code == CURLE_ABORTED_BY_CALLBACK) {
        webException = WebExceptionStatus::RequestCanceled;
        errorMessage = "The request was aborted: The request was canceled.";
    } else if (t.overCap) {
        webException = WebExceptionStatus::MessageLengthLimitExceeded;
        errorMessage = "The reply is larger than " + std::to_string(t.cap) + " bytes";
        response = std::move(t.reply);
    } else if (isErrorStatus && (code == CURLE_OK || t.errorStatus)) {
        webException = WebExceptionStatus::ProtocolError;
        std::string reason = t.reply.statusDescription.empty() ? ReasonPhrase(finalStatus) : t.reply.statusDescription;
        errorMessage = "The remote server returned an error: (" + std::to_string(finalStatus) + ") " + reason + ".";
        response = std::move(t.reply);
    } else if (code == CURLE_OK && t.haveStatus) {
        bool textual = t.reply.IsTextual();
        // A textual reply sets text even when it is empty, while an empty binary one sets neither
        // text nor bytes.
        if (textual) {
            text = DecodeUtf8(std::string_view(reinterpret_cast<const char*>(t.body.data()), t.body.size()));
        } else if (!t.body.empty()) {
            // One buffer, of exactly the declared length when there is one.
            bytes = std::move(t.body);
        }
        response = std::move(t.reply);
    } else if (t.bodyStarted || code == CURLE_PARTIAL_FILE) {
        // The reply arrived but its body could not be read to the end.
        bool textual = t.reply.IsTextual();
        // webException stays unset here although the exchange failed. errorMessage is set on every
        // failing path, so it is the field to test.
        errorMessage = (!textual && code == CURLE_PARTIAL_FILE) ? std::string("stream too short") : curlText;
        response = std::move(t.reply);
    } else {
        webException = StatusOf(code);
        errorMessage = curlText;
    }

    curl_slist_free_all(headerList);
    curl_easy_cleanup(curl);
    // Released only now, because curl was reading the payload from it.
    data.reset();
    Finish();
}

// ---- headers and dates ----------------------------------------------------

const std::string& ZindleHttp::userAgent()
{
    // Built at the first call and then kept, so the reference stays valid; the initialisation of a
    // local static is safe between threads.
    static const std::string agent = GenerateUserAgentString();
    return agent;
}

std::string ZindleHttp::GenerateUserAgentString()
{
    std::string product = platform::ApplicationInfo::ProductName();
    // A blank would end the product name early: "My Game" at version 1.2 is sent as "MyGame/1.2",
    // followed by the platform in brackets.
    std::erase_if(product, [](char c) { return c == ' ' || c == '\t'; });
    std::string platformName = platform::ApplicationInfo::PlatformName();
    return product + "/" + platform::ApplicationInfo::Version() + " (" + platformName + ")";
}

void ZindleHttp::SetLanguageProvider(std::function<std::string()> provider)
{
    std::lock_guard lock(languageMutex);
    languageProvider = std::move(provider);
}

void ZindleHttp::AttachHeaders(HttpRequest& request)
{
    request.SetHeader("User-Agent", userAgent());
    std::string language;
    {
        // The lock is held while the provider runs, so the provider must not start a request or
        // call SetLanguageProvider; either would lock the same mutex again.
        std::lock_guard lock(languageMutex);
        if (languageProvider)
            language = languageProvider();
    }
    // Covers both a missing provider and one that returns an empty text.
    if (language.empty())
        language = platform::DeviceLocale::LanguageCode();
    request.AddHeader("Accept-Language", language);
}

// Writes the fixed HTTP date form, in which the epoch is "Thu, 01 Jan 1970 00:00:00 GMT". The
// names come from the tables above, so the device's language has no influence.
std::string ZindleHttp::DateString(UtcTime time)
{
    using namespace std::chrono;
    sys_days day = floor<days>(time);
    year_month_day ymd(day);
    hh_mm_ss<seconds> hms(floor<seconds>(time - day));
    weekday wd(day);
    char out[40];
    std::snprintf(out, sizeof out, "%s, %02u %s %04d %02d:%02d:%02d GMT", DAY_NAMES[wd.c_encoding()],
                  static_cast<unsigned>(ymd.day()), MONTH_NAMES[static_cast<unsigned>(ymd.month()) - 1],
                  static_cast<int>(ymd.year()), static_cast<int>(hms.hours().count()),
                  static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
    return out;
}

// Reads back the form that DateString writes and nothing looser: case, blanks and leading zeros
// must match. The result is written only on success.
bool ZindleHttp::TryParseDate(std::string_view s, UtcTime& result)
{
    using namespace std::chrono;
    // "ddd, dd MMM yyyy HH:mm:ss GMT" is exactly 29 characters.
    if (s.size() != 29 || s.substr(3, 2) != ", " || s[7] != ' ' || s[11] != ' ' || s[16] != ' ' || s[19] != ':'
        || s[22] != ':' || s.substr(25) != " GMT")
        return false;
    // Reads a fixed number of digits; a sign or a blank fails. In the epoch's text, position 5
    // gives the day 1 and position 12 the year 1970.
    auto digits = [&](size_t at, size_t count, int& value) {
        value = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            value = value * 10 + (s[i] - '0');
        }
        return true;
    };
    int dayNumber, yearNumber, hour, minute, second;
    if (!digits(5, 2, dayNumber) || !digits(12, 4, yearNumber) || !digits(17, 2, hour) || !digits(20, 2, minute)
        || !digits(23, 2, second))
        return false;
    int monthIndex = -1;
    for (int i = 0; i < 12; ++i) {
        if (s.substr(8, 3) == MONTH_NAMES[i])
            monthIndex = i;
    }
    int dayIndex = -1;
    for (int i = 0; i < 7; ++i) {
        if (s.substr(0, 3) == DAY_NAMES[i])
            dayIndex = i;
    }
    if (monthIndex < 0 || dayIndex < 0 || yearNumber < 1 || hour > 23 || minute > 59 || second > 59)
        return false;
    year_month_day ymd{year(yearNumber), month(static_cast<unsigned>(monthIndex + 1)), day(static_cast<unsigned>(dayNumber))};
    // Refuses days that the month lacks, such as 31 Feb, before the conversion to sys_days, which
    // would turn them into another date.
    if (!ymd.ok())
        return false;
    sys_days date(ymd);
    // The weekday must fit the date: "Fri, 01 Jan 1970" is refused, as that day was a Thursday.
    if (weekday(date).c_encoding() != static_cast<unsigned>(dayIndex))
        return false;
    result = UtcTime(date) + hours(hour) + minutes(minute) + seconds(second);
    return true;
}

std::string ZindleHttp::DecodeUtf8(std::string_view in)
{
    // The byte order mark is removed before the text is sanitised, so it does not disturb exact
    // comparisons such as the one in PingTest.
    return Utf8::Sanitise(Utf8::WithoutByteOrderMark(in));
}

} // namespace korvan
