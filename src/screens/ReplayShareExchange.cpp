/*
 * Uploads a replay through a chain of callbacks: Start, OnAddress, OnInit, OnUpload, OnConfirm.
 * Each handler sets `done` on entry and clears it again once the next request has been started, so
 * `done` stays true when the chain ends. The init reply is kept in `process` because OnUpload
 * takes its follow-up requests from it. Pending callbacks hold weak pointers: the object must be
 * owned by a shared_ptr, and releasing the last one ends the exchange without a message.
 */
#include "screens/ReplayShareExchange.h"
#include "engine/io/JsonLimits.h"

#include <stdexcept>

#include "engine/base/Log.h"
#include "engine/base/Md5.h"
#include "online/CloudConfig.h"
#include "online/WebExceptionStatus.h"
#include "online/ZindleHttp.h"
#include "ui/Translation.h"

namespace korvan {

namespace {

// A text value through the translation (a "t9n:" key is translated), or
// the fallback for any other value.
std::string TextOr(const nlohmann::json& value, const std::string& fallback)
{
    return value.is_string() ? Translation::Str(value.get<std::string>()) : fallback;
}

// Unlike TextOr, the string is passed on untranslated, and an empty string stays a value rather
// than becoming nullopt.
std::optional<std::string> OptionalText(const nlohmann::json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    return std::nullopt;
}

} // namespace

// OnInit also comes here when a reply arrived without text, so a status outside the three named
// cases needs the general message.
std::string ReplayShareExchange::ConnectionErrorMessage(int32_t webException)
{
    switch (webException) {
    case WebExceptionStatus::RequestCanceled:
        return "Error - connection timed out";
    case WebExceptionStatus::ConnectFailure:
        return "Error - connection failure";
    case WebExceptionStatus::NameResolutionFailure:
        return "Error - could not resolve server address";
    default:
        return "Error - Can't connect to server.";
    }
}

// `done` is set before `onError` runs, so the listener sees a finished exchange. Fail does not
// stop its caller; each handler must return right after it.
void ReplayShareExchange::Fail(const std::string& message, bool upgrade)
{
    done = true;
    engine::Log::Warning("replay share: " + message);
    if (onError)
        onError(message, upgrade);
}

void ReplayShareExchange::Start(std::vector<uint8_t> replayFile)
{
    replay = std::move(replayFile);
    // The view borrows the member's bytes, so it is taken after the move. Length, digest and the
    // later upload then all describe the same buffer.
    const std::string_view view(reinterpret_cast<const char*>(replay.data()), replay.size());
    const engine::Md5::Digest md5 = engine::Md5::Of(view);
    done = false;
    if (onFeedback)
        onFeedback(Translation::Get("onlinereplays.contactingserver"));
    std::weak_ptr<ReplayShareExchange> weak = weak_from_this();
    CloudConfig::GetReplaySubmitUri(static_cast<int64_t>(replay.size()), md5, [weak](std::optional<std::string> address) {
        if (auto self = weak.lock())
            self->OnAddress(address);
    });
}

void ReplayShareExchange::OnAddress(const std::optional<std::string>& address)
{
    done = true;
    if (!address || address->empty()) {
        Fail("Error - No Server Found");
        return;
    }
    auto http = ZindleHttp::Request("GET", *address, std::nullopt, std::nullopt);
    std::weak_ptr<ReplayShareExchange> weak = weak_from_this();
    // The handler is attached after the request has been created, which relies on the reply coming
    // later and not from inside Request. The same holds for clearing `done` below: after an
    // immediate reply it would mark an answered step as still in flight.
    http->onResponse = [weak](ZindleHttp& reply) {
        if (auto self = weak.lock())
            self->OnInit(reply);
    };
    done = false;
}

// Returns false when building the request throws a logic_error, and leaves the reporting to the
// caller. With a null `handler` the request is sent and its reply ignored.
bool ReplayShareExchange::Send(const nlohmann::json& description, std::vector<uint8_t> body,
                               const std::string& contentType, void (ReplayShareExchange::*handler)(ZindleHttp&))
{
    std::shared_ptr<ZindleHttp> http;
    try {
        http = ZindleHttp::Request(description, std::move(body), contentType);
    } catch (const std::logic_error&) {
        return false;
    }
    std::weak_ptr<ReplayShareExchange> weak = weak_from_this();
    if (handler) {
        http->onResponse = [weak, handler](ZindleHttp& reply) {
            if (auto self = weak.lock())
                ((*self).*handler)(reply);
        };
    }
    return true;
}

void ReplayShareExchange::OnInit(ZindleHttp& http)
{
    done = true;
    if (http.errorMessage || !http.text || http.text->empty()) {
        Fail(ConnectionErrorMessage(http.webException));
        return;
    }
    nlohmann::json reply = engine::JsonLimits::Parse(*http.text);
    if (!reply.is_object()) {
        Fail("Error - Bad init response.");
        return;
    }
    process = reply;
    // Any value except a plain false counts as a demand to upgrade. With {"upgrade": true} the
    // fallback message is shown, with a string that text is shown, and {"upgrade": false} carries
    // on.
    if (auto it = process.find("upgrade"); it != process.end() && !(it->is_boolean() && !it->get<bool>())) {
        Fail(TextOr(*it, "Error - You need to be on the latest version to use this feature"), true);
        return;
    }
    // Here the key's presence is enough: even {"error": false} refuses the upload, with the
    // fallback message.
    if (auto it = process.find("error"); it != process.end()) {
        Fail(TextOr(*it, "Server refused upload."));
        return;
    }
    if (auto it = process.find("upload"); it != process.end()) {
        // `replay` is copied into the request, so the member keeps its bytes.
        if (!Send(*it, replay, "application/binary", &ReplayShareExchange::OnUpload)) {
            Fail("Error - Bad init response.");
            return;
        }
        if (onFeedback)
            onFeedback(Translation::Get("onlinereplays.uploadingreplay"));
        done = false;
        return;
    }
    Fail("Error - Bad init response.");
}

void ReplayShareExchange::OnUpload(ZindleHttp& http)
{
    done = true;
    if (http.errorMessage) {
        // The plan's "onError" request carries the transport message as plain text. Its result is
        // ignored, since the exchange fails either way.
        if (auto it = process.find("onError"); it != process.end()) {
            const std::string& message = *http.errorMessage;
            Send(*it, std::vector<uint8_t>(message.begin(), message.end()), "text/plain", nullptr);
        }
        Fail("Error - upload failed");
        return;
    }
    auto it = process.find("onUploaded");
    if (it == process.end()) {
        Fail("Error");
        return;
    }
    // The upload's reply is relayed as it came: text if there is any, else raw bytes, else an
    // empty body, which is still sent. Its content type goes along, with a binary default when
    // none was given.
    std::vector<uint8_t> body;
    if (http.text)
        body.assign(http.text->begin(), http.text->end());
    else if (http.bytes)
        body = *http.bytes;
    const std::string type = http.response ? http.response->contentType : std::string();
    if (!Send(*it, std::move(body), type.empty() ? "application/binary" : type, &ReplayShareExchange::OnConfirm)) {
        Fail("Error");
        return;
    }
    if (onFeedback)
        onFeedback(Translation::Get("onlinereplays.verifying"));
    done = false;
}

void ReplayShareExchange::OnConfirm(ZindleHttp& http)
{
    done = true;
    if (http.errorMessage || !http.text || http.text->empty()) {
        Fail("Error");
        return;
    }
    nlohmann::json reply = engine::JsonLimits::Parse(*http.text);
    if (!reply.is_object()) {
        Fail("Error - Bad confirm response.");
        return;
    }
    if (auto it = reply.find("error"); it != reply.end()) {
        Fail(TextOr(*it, "Error validating upload."));
        return;
    }
    // The "url" key must exist, but its value need not be a string: {"url": null} still reaches
    // `onLink`, with an empty `url`, so the listener has to test it.
    auto url = reply.find("url");
    if (url == reply.end()) {
        Fail("Error - Bad confirm response.");
        return;
    }
    Link link;
    link.url = OptionalText(*url);
    link.subject = DEFAULT_SUBJECT;
    link.body = DEFAULT_BODY;
    // A missing key keeps the default, while a key holding something other than a string clears
    // it. A reply with "subject" null and no "body" gives no subject and DEFAULT_BODY.
    if (auto it = reply.find("subject"); it != reply.end())
        link.subject = OptionalText(*it);
    if (auto it = reply.find("body"); it != reply.end())
        link.body = OptionalText(*it);
    if (onLink)
        onLink(link);
}

} // namespace korvan
