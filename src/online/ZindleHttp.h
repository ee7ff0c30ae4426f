#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/HttpRequest.h"
#include "online/HttpResponse.h"
#include "online/UtcClock.h"
#include "online/WebExceptionStatus.h"

namespace korvan {

// One asynchronous HTTP exchange. Request starts it at once: the request is
// sent and the reply read on a thread-pool thread, and a waiting task on the
// global object polls for the end once a frame, enforces the real-time
// time-out and then calls onResponse on the main thread. Set onResponse (and,
// if wanted, timeout) right after Request returns; the handler never runs
// before the next frame.
//
// Only http and https addresses are fetched, redirections included; a reply
// body larger than the request's maxBodyLength fails the exchange.
class ZindleHttp : public std::enable_shared_from_this<ZindleHttp> {
public:
    static constexpr int32_t DEFAULT_TIMEOUT = 20;

    using ResponseHandler = std::function<void(ZindleHttp&)>;

    HttpRequest request;
    // The request body; dropped once written.
    std::optional<std::vector<uint8_t>> data;
    // Status and headers; for an error status (304, 400 and above) the error
    // reply without its body; none when no HTTP reply arrived.
    std::optional<HttpResponse> response;
    // WebExceptionStatus; 0 when the exchange did not fail in transport.
    int32_t webException = WebExceptionStatus::Success;
    // Set whenever the exchange failed.
    std::optional<std::string> errorMessage;
    // The body of a reply that is not textual.
    std::optional<std::vector<uint8_t>> bytes;
    // The body of a textual reply ("text/..." or "application/json"), as UTF-8.
    std::optional<std::string> text;
    ResponseHandler onResponse;
    // Real seconds before the exchange is aborted.
    int32_t timeout = DEFAULT_TIMEOUT;

    // The core form: a prepared request, an optional body and its content
    // type ("application/binary" when none).
    static std::shared_ptr<ZindleHttp> Request(HttpRequest request, std::optional<std::vector<uint8_t>> body = std::nullopt,
                                               std::optional<std::string> contentType = std::nullopt);
    static std::shared_ptr<ZindleHttp> Request(std::string_view method, std::string_view uri,
                                               std::optional<std::vector<uint8_t>> body,
                                               std::optional<std::string> contentType = std::nullopt);
    // A text body, "text/plain" when no content type is given.
    static std::shared_ptr<ZindleHttp> Request(std::string_view method, std::string_view uri, std::string_view bodyText,
                                               std::optional<std::string> contentType = std::nullopt);
    // Every pair becomes a request header; no body.
    static std::shared_ptr<ZindleHttp> Request(std::string_view method, std::string_view uri,
                                               const std::map<std::string, std::string>& headers);
    // A request descriptor handed out by a server: an address, or an object
    // with "uri", "headers", "referer", "range", "rangeEnd", "contentType",
    // "body", "method" and "timeout". Any other JSON value throws
    // std::logic_error and starts nothing.
    static std::shared_ptr<ZindleHttp> Request(const nlohmann::json& descriptor,
                                               std::optional<std::vector<uint8_t>> body = std::nullopt,
                                               std::optional<std::string> contentType = std::nullopt);

    // Aborts the exchange; it then ends with RequestCanceled.
    void Abort();
    // The exchange has ended (its result fields are final).
    bool IsComplete() const { return complete_.load(std::memory_order_acquire); }
    // The handler has run (or would have) and the exchange is over.
    bool IsDelivered() const { return delivered_; }

    // One poll of the waiting task at real time `now` (seconds): delivers a
    // finished exchange, or aborts one that has run past its time-out.
    // Returns true once delivered. Main thread.
    bool Poll(double now);

    // Aborts every running exchange (for shutting down).
    static void AbortAll();
    // Exchanges started and not yet ended.
    static size_t RunningCount();

    // "{product without blanks}/{version} ({platform})", made once per process.
    static const std::string& userAgent();
    static std::string GenerateUserAgentString();
    // Sets the User-Agent and "Accept-Language".
    static void AttachHeaders(HttpRequest& request);
    // The language code sent as "Accept-Language"; the translation service
    // installs its own. Until then (or when it gives nothing) the device's
    // language.
    static void SetLanguageProvider(std::function<std::string()> provider);

    // RFC 1123: "Sun, 06 Nov 1994 08:49:37 GMT".
    static std::string DateString(UtcTime time);
    // Exactly the RFC 1123 form (taken as UTC), the day name matching the date.
    static bool TryParseDate(std::string_view text, UtcTime& result);

    // UTF-8 text of received bytes: a leading byte-order mark removed,
    // malformed sequences replaced by U+FFFD.
    static std::string DecodeUtf8(std::string_view bytes);

    ZindleHttp() = default;
    ZindleHttp(const ZindleHttp&) = delete;
    ZindleHttp& operator=(const ZindleHttp&) = delete;

private:
    friend class HttpWaiter;

    void Start();
    void Perform();
    void Finish();

    std::atomic<bool> complete_{false};
    std::atomic<bool> abort_{false};
    bool delivered_ = false;
    std::optional<double> firstPoll_;
};

} // namespace korvan
