#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvan {

class ZindleHttp;

// One upload of a replay file to the replay server, in three steps: ask the
// submit address (from the master configuration, with the file's length and
// MD5) for an upload plan, send the bytes as the plan's "upload" request
// says, then pass the upload's reply to its "onUploaded" request, whose
// answer holds the link ("url", optional "subject" and "body"). A failed
// upload is reported to the plan's "onError" request. Every failure ends the
// exchange with one message; nothing is retried. Main thread.
class ReplayShareExchange : public std::enable_shared_from_this<ReplayShareExchange> {
public:
    static constexpr const char* DEFAULT_SUBJECT = "Wobbo Korvan";
    static constexpr const char* DEFAULT_BODY = "Check out my score in Wobbo Korvan! {0}";

    struct Link {
        std::optional<std::string> url;
        std::optional<std::string> subject;
        std::optional<std::string> body;
    };

    // A progress note (translated) for the sharing overlay.
    std::function<void(const std::string&)> onFeedback;
    // The exchange failed: the message (translated or the server's text);
    // `upgrade` when the server asks for a newer game.
    std::function<void(const std::string& message, bool upgrade)> onError;
    std::function<void(const Link&)> onLink;

    // The step in flight has answered (true before the start and at the end).
    bool done = true;
    std::vector<uint8_t> replay;
    // The init reply.
    nlohmann::json process;

    // Starts the exchange for the bytes of a replay file.
    void Start(std::vector<uint8_t> replayFile);

    // The message of a failed init exchange, by its transport status.
    static std::string ConnectionErrorMessage(int32_t webException);

    void OnAddress(const std::optional<std::string>& address);
    void OnInit(ZindleHttp& http);
    void OnUpload(ZindleHttp& http);
    void OnConfirm(ZindleHttp& http);

private:
    void Fail(const std::string& message, bool upgrade = false);
    // Starts a described request with a body; false (and a failure) when
    // the description is not one.
    bool Send(const nlohmann::json& description, std::vector<uint8_t> body, const std::string& contentType,
              void (ReplayShareExchange::*handler)(ZindleHttp&));
};

} // namespace korvan
