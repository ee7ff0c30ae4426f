/*
 * Runs HTTP exchanges against a local server and checks what each leaves in text, bytes, response,
 * webException and errorMessage. The fixture writes a small document folder, adds a few routes of
 * its own and starts the server. A test creates an exchange with Request, and Deliver sets its
 * handler and pumps frames until it has run. RawServer supplies replies that a well-behaved server
 * would not send, such as a body shorter than its declared length. The last tests cover date and
 * UTF-8 helpers and need no server.
 */
#include "online/ZindleHttp.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "OnlineTestSupport.h"
#include "engine/base/Time.h"
#include "server/LocalServer.h"

using namespace korvan;
using korvan::test::OnlineTest;
using korvan::test::Pump;

namespace {

class ZindleHttpTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        // The served folder is one level below folder_, so a test can put a file beside it that
        // the server does not offer.
        root_ = folder_ / "www";
        test::WriteFile(root_ / "hello.txt", "hello");
        test::WriteFile(root_ / "data.json", "{\"a\":1}");
        test::WriteFile(root_ / "blob.bin", std::string(5000, 'x'));
        LocalServer::Options options;
        options.root = root_;
        options.testMode = true;
        server_ = std::make_unique<LocalServer>(options);
        auto& http = server_->Http();
        // Replies of a given content type and body: /typed?type=...&body=...
        http.Get("/typed", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_param_value("body"), req.get_param_value("type").c_str());
        });
        http.Get("/chunked-binary", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                // offset counts the bytes already sent. Calls at 0, 1000 and 2000 send blocks of
                // 'a', 'b' and 'c', and the call at 3000 ends the body.
                if (offset < 3000)
                    sink.write(std::string(1000, static_cast<char>('a' + offset / 1000)).data(), 1000);
                else
                    sink.done();
                return true;
            });
        });
        http.Get("/empty-chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
                // Ends the body before any byte, giving an empty reply that declares no length.
                sink.done();
                return true;
            });
        });
        ASSERT_TRUE(server_->Start());
    }
    void TearDown() override
    {
        // The server goes first, since its document root lies in the folder managed by the base
        // class.
        server_.reset();
        OnlineTest::TearDown();
    }

    // Runs the exchange to its handler; the handler must run exactly once.
    static void Deliver(const std::shared_ptr<ZindleHttp>& http, int maxFrames = 600)
    {
        int calls = 0;
        http->onResponse = [&](ZindleHttp&) { ++calls; };
        // A failed ASSERT leaves only this helper, and the calling test goes on with its next
        // line.
        ASSERT_TRUE(Pump([&] { return calls > 0; }, maxFrames));
        // The condition is never true, so this just runs two more frames in which a second call of
        // the handler would be counted.
        Pump([] { return false; }, 2);
        EXPECT_EQ(calls, 1);
    }
    std::string Typed(const std::string& type, const std::string& body)
    {
        // Both values are encoded because characters such as ';', '=' or '&' would otherwise
        // change how the query is split.
        return server_->Url("typed?type=" + test::EncodeUrl(type) + "&body=" + test::EncodeUrl(body));
    }

    std::filesystem::path root_;
    std::unique_ptr<LocalServer> server_;
};

} // namespace

TEST_F(ZindleHttpTest, TextualRepliesGiveTextOthersGiveBytes)
{
    struct Case {
        const char* type;
        const char* body;
        // True when the body is expected in text with bytes unset, false for the reverse.
        bool text;
    };
    const Case cases[] = {
        {"text/plain", "plain", true},
        {"text/html; charset=utf-8", "<b>", true},
        {"application/json", "{}", true},
        // Counted as text with a charset parameter too.
        {"application/json; charset=utf-8", "{\"b\":2}", true},
        {"application/octet-stream", "raw", false},
        {"image/png", "png", false},
    };
    for (const Case& c : cases) {
        auto http = ZindleHttp::Request("GET", Typed(c.type, c.body), std::nullopt);
        Deliver(http);
        EXPECT_FALSE(http->errorMessage) << c.type << ": " << http->errorMessage.value_or("");
        EXPECT_EQ(http->webException, 0);
        ASSERT_TRUE(http->response);
        EXPECT_EQ(http->response->statusCode, 200);
        if (c.text) {
            EXPECT_EQ(http->text.value_or("<none>"), c.body) << c.type;
            EXPECT_FALSE(http->bytes);
        } else {
            ASSERT_TRUE(http->bytes) << c.type;
            EXPECT_EQ(std::string(http->bytes->begin(), http->bytes->end()), c.body);
            EXPECT_FALSE(http->text);
        }
    }
}

TEST_F(ZindleHttpTest, EmptyBodies)
{
    auto emptyText = ZindleHttp::Request("GET", Typed("text/plain", ""), std::nullopt);
    Deliver(emptyText);
    // An empty textual reply gives an empty string, not a missing one. An empty binary reply,
    // below, leaves both text and bytes unset and is still no error.
    EXPECT_EQ(emptyText->text, std::optional<std::string>(""));

    auto emptyBinary = ZindleHttp::Request("GET", Typed("application/octet-stream", ""), std::nullopt);
    Deliver(emptyBinary);
    EXPECT_FALSE(emptyBinary->errorMessage);
    EXPECT_FALSE(emptyBinary->text);
    EXPECT_FALSE(emptyBinary->bytes);

    auto emptyChunked = ZindleHttp::Request("GET", server_->Url("empty-chunked"), std::nullopt);
    Deliver(emptyChunked);
    EXPECT_FALSE(emptyChunked->errorMessage);
    EXPECT_FALSE(emptyChunked->bytes);
}

TEST_F(ZindleHttpTest, ChunkedBinaryReplyIsReadToItsEnd)
{
    auto http = ZindleHttp::Request("GET", server_->Url("chunked-binary"), std::nullopt);
    Deliver(http);
    // The message is read only when the assertion fails, and then errorMessage is set.
    ASSERT_FALSE(http->errorMessage) << *http->errorMessage;
    ASSERT_TRUE(http->bytes);
    ASSERT_EQ(http->bytes->size(), 3000u);
    EXPECT_EQ((*http->bytes)[0], 'a');
    EXPECT_EQ((*http->bytes)[2999], 'c');
    // A chunked reply declares no length, which contentLength reports as -1.
    EXPECT_EQ(http->response->contentLength, -1);
}

TEST_F(ZindleHttpTest, DeclaredLengthNotReachedIsStreamTooShort)
{
    // The server promises 100 bytes, sends 10 and closes the connection.
    test::RawServer raw("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 100\r\n"
                        "Connection: close\r\n\r\n0123456789");
    auto http = ZindleHttp::Request("GET", raw.Url(), std::nullopt);
    Deliver(http);
    EXPECT_EQ(http->errorMessage.value_or(""), "stream too short");
    EXPECT_FALSE(http->bytes);
    // The headers did arrive, so response stays available although the body failed.
    ASSERT_TRUE(http->response);
    EXPECT_EQ(http->response->contentLength, 100);
}

TEST_F(ZindleHttpTest, TransportStatuses)
{
    // A DNS label may have at most 63 characters, so a label of 70 fails to resolve whatever name
    // server the machine uses.
    std::string longHost(70, 'a');
    struct Case {
        std::string name;
        std::string uri;
        int32_t status;
        // Whether a reply was received: true for error statuses, false when the exchange failed
        // before the server could answer.
        bool response;
    };
    // A status of 304 counts as a protocol error just like 404 and 503, so callers that expect
    // "not modified" have to look for it on the error path.
    const Case cases[] = {
        {"name that cannot resolve", "http://" + longHost + ".invalid/", WebExceptionStatus::NameResolutionFailure, false},
        {"nothing listening", "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/", WebExceptionStatus::ConnectFailure, false},
        {"error status", server_->Url("_test/status/404"), WebExceptionStatus::ProtocolError, true},
        {"server error", server_->Url("_test/status/503"), WebExceptionStatus::ProtocolError, true},
        {"not modified", server_->Url("_test/status/304"), WebExceptionStatus::ProtocolError, true},
        {"missing document", server_->Url("missing.txt"), WebExceptionStatus::ProtocolError, true},
    };
    for (const Case& c : cases) {
        auto http = ZindleHttp::Request("GET", c.uri, std::nullopt);
        Deliver(http);
        EXPECT_EQ(http->webException, c.status) << c.name << ": " << http->errorMessage.value_or("");
        EXPECT_TRUE(http->errorMessage) << c.name;
        EXPECT_EQ(http->response.has_value(), c.response) << c.name;
        // The body of an error reply is not passed on, even when the server sent one.
        EXPECT_FALSE(http->text) << c.name;
        EXPECT_FALSE(http->bytes) << c.name;
    }
    auto notFound = ZindleHttp::Request("GET", server_->Url("_test/status/404"), std::nullopt);
    Deliver(notFound);
    ASSERT_TRUE(notFound->response);
    EXPECT_EQ(notFound->response->statusCode, 404);
    // Status code and headers of a failed exchange can still be read, and the message contains the
    // number.
    EXPECT_TRUE(notFound->response->GetHeader("Date"));
    EXPECT_NE(notFound->errorMessage->find("404"), std::string::npos);
}

TEST_F(ZindleHttpTest, TimeoutCountsRealTimeWhateverTheTimeScale)
{
    // With the scale at zero, scaled time stands still. A timeout counted in scaled time would
    // never run out.
    engine::Time::SetTimeScale(0.0f);
    auto http = ZindleHttp::Request("GET", server_->Url("_test/hang"), std::nullopt);
    int calls = 0;
    http->onResponse = [&](ZindleHttp&) { ++calls; };
    // 19 s of real time: still waiting.
    test::StepFrames(19 * 60);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(http->IsComplete());
    // Past 20 s the exchange is aborted and ends as cancelled.
    test::StepFrames(2 * 60);
    // 1140 and 120 frames at 60 a second make 21 s, one past the limit. The cancelled exchange may
    // need further frames to reach its handler, so the test pumps on.
    ASSERT_TRUE(Pump([&] { return calls > 0; }));
    EXPECT_EQ(http->webException, WebExceptionStatus::RequestCanceled);
    EXPECT_TRUE(http->errorMessage);
    // The scale is global and would otherwise carry over into later tests.
    engine::Time::SetTimeScale(1.0f);
}

TEST_F(ZindleHttpTest, DescriptorTimeoutAndAbort)
{
    auto timed = ZindleHttp::Request(nlohmann::json{{"uri", server_->Url("_test/hang")}, {"timeout", 2}});
    EXPECT_EQ(timed->timeout, 2);
    int calls = 0;
    timed->onResponse = [&](ZindleHttp&) { ++calls; };
    // The timeout in a descriptor is in seconds: 180 frames are 3 s, past the 2 s asked for.
    test::StepFrames(3 * 60);
    ASSERT_TRUE(Pump([&] { return calls > 0; }));
    EXPECT_EQ(timed->webException, WebExceptionStatus::RequestCanceled);

    auto aborted = ZindleHttp::Request("GET", server_->Url("_test/hang"), std::nullopt);
    // Aborted before it has a handler: the handler that Deliver sets afterwards must still be
    // called once.
    aborted->Abort();
    Deliver(aborted);
    EXPECT_EQ(aborted->webException, WebExceptionStatus::RequestCanceled);
}

TEST_F(ZindleHttpTest, RedirectionsAreFollowedOnlyToHttp)
{
    auto followed = ZindleHttp::Request("GET", server_->Url("_test/redirect/3/hello.txt"), std::nullopt);
    Deliver(followed);
    EXPECT_EQ(followed->text.value_or(""), "hello");
    // The number in the path counts down with each step, from 3 to 0, and responseUri gives the
    // last address instead of the one requested.
    EXPECT_EQ(followed->response->responseUri, server_->Url("_test/redirect/0/hello.txt"));

    // This file is outside the served folder, so its content could only appear if the file address
    // itself were opened.
    test::WriteFile(folder_ / "secret.txt", "secret");
    const std::string refused[] = {
        "file://" + (folder_ / "secret.txt").string(),
        "ftp://127.0.0.1/secret.txt",
        "gopher://127.0.0.1/",
    };
    for (const std::string& target : refused) {
        auto redirected = ZindleHttp::Request(
            "GET", server_->Url("_test/redirect-to?location=" + test::EncodeUrl(target)), std::nullopt);
        Deliver(redirected);
        EXPECT_TRUE(redirected->errorMessage) << target;
        // A redirection to another scheme is reported as a fault of the server's reply. The same
        // address requested directly, below, ends as UnknownError.
        EXPECT_EQ(redirected->webException, WebExceptionStatus::ServerProtocolViolation) << target;
        EXPECT_FALSE(redirected->text) << target;
        EXPECT_FALSE(redirected->bytes) << target;

        auto direct = ZindleHttp::Request("GET", target, std::nullopt);
        // Even an address that cannot be used is reported through the handler, so callers have one
        // path for failures.
        Deliver(direct);
        EXPECT_EQ(direct->webException, WebExceptionStatus::UnknownError) << target;
        EXPECT_FALSE(direct->text);
        EXPECT_FALSE(direct->bytes);
    }
}

TEST_F(ZindleHttpTest, BodyLargerThanTheCapFailsTheExchange)
{
    // Each address returns 5000 bytes against a cap of 1000. The limit has to work both from the
    // declared length and by counting bytes as they arrive.
    const std::string uris[] = {
        server_->Url("blob.bin"),              // declared length above the cap
        server_->Url("_test/chunked/blob.bin"), // no declared length, grows past it
        Typed("text/plain", std::string(5000, 't')),
    };
    for (const std::string& uri : uris) {
        // Built anew in each round, since Request takes the object over by move.
        HttpRequest request("GET", uri);
        request.maxBodyLength = 1000;
        auto http = ZindleHttp::Request(std::move(request));
        Deliver(http);
        EXPECT_EQ(http->webException, WebExceptionStatus::MessageLengthLimitExceeded) << uri;
        EXPECT_TRUE(http->errorMessage);
        EXPECT_FALSE(http->bytes);
        EXPECT_FALSE(http->text);
    }
    // A declared length above the cap fails at once, before any body is held.
    test::RawServer huge("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 999999999999\r\n"
                         "Connection: close\r\n\r\n0123456789");
    auto declared = ZindleHttp::Request("GET", huge.Url(), std::nullopt);
    Deliver(declared);
    // This request sets no cap, so the default one applies. Only 10 bytes follow, so without the
    // early check on the length this would end as "stream too short".
    EXPECT_EQ(declared->webException, WebExceptionStatus::MessageLengthLimitExceeded)
        << declared->errorMessage.value_or("");
    EXPECT_FALSE(declared->bytes);

    HttpRequest fits("GET", server_->Url("blob.bin"));
    // The cap is inclusive: a body of exactly 5000 bytes passes.
    fits.maxBodyLength = 5000;
    auto http = ZindleHttp::Request(std::move(fits));
    Deliver(http);
    ASSERT_TRUE(http->bytes);
    EXPECT_EQ(http->bytes->size(), 5000u);
}

TEST_F(ZindleHttpTest, EveryRequestCarriesUserAgentAndLanguage)
{
    EXPECT_EQ(ZindleHttp::userAgent(), "Korvan/0.1.0 (Android)");
    ZindleHttp::SetLanguageProvider([] { return std::string("de"); });
    auto http = ZindleHttp::Request("GET", server_->Url("_test/echo"), std::nullopt);
    Deliver(http);
    // The provider is static, so it is removed for the tests that follow, but only after the
    // request that uses it has been delivered.
    ZindleHttp::SetLanguageProvider(nullptr);
    // If no text came back, parsing "{}" lets the checks below fail one by one where an empty
    // string would throw.
    auto echo = nlohmann::json::parse(http->text.value_or("{}"));
    EXPECT_EQ(echo["headers"]["User-Agent"], "Korvan/0.1.0 (Android)");
    EXPECT_EQ(echo["headers"]["Accept-Language"], "de");
}

TEST_F(ZindleHttpTest, RequestForms)
{
    // The type of the third argument decides its role: a byte vector is sent as
    // application/binary, a string view as text/plain, and a map is taken as request headers.
    auto bytes = ZindleHttp::Request("POST", server_->Url("_test/echo"), std::vector<uint8_t>{'a', 'b'});
    Deliver(bytes);
    auto echo = nlohmann::json::parse(bytes->text.value_or("{}"));
    EXPECT_EQ(echo["method"], "POST");
    EXPECT_EQ(echo["body"], "ab");
    EXPECT_EQ(echo["headers"]["Content-Type"], "application/binary");

    auto text = ZindleHttp::Request("PUT", server_->Url("_test/echo"), std::string_view("hi"));
    Deliver(text);
    echo = nlohmann::json::parse(text->text.value_or("{}"));
    EXPECT_EQ(echo["method"], "PUT");
    EXPECT_EQ(echo["headers"]["Content-Type"], "text/plain");

    auto headers = ZindleHttp::Request("GET", server_->Url("_test/echo"),
                                       std::map<std::string, std::string>{{"X-One", "1"}, {"X-Evil", "a\r\nX-Injected: 1"}});
    Deliver(headers);
    echo = nlohmann::json::parse(headers->text.value_or("{}"));
    // Only the bad header is dropped; the others are sent and the request succeeds.
    EXPECT_EQ(echo["headers"]["X-One"], "1");
    // A value that would break out of its header line is not sent.
    EXPECT_FALSE(echo["headers"].contains("X-Evil"));
    EXPECT_FALSE(echo["headers"].contains("X-Injected"));

    // Control characters in an address never reach the request line.
    auto split = ZindleHttp::Request("GET", server_->Url("_test/echo") + "\r\nX-Injected: 1", std::nullopt);
    Deliver(split);
    // A bad address, unlike a bad header, fails the whole exchange. It does so through
    // errorMessage and not by an exception.
    EXPECT_TRUE(split->errorMessage);
    EXPECT_FALSE(split->text);
}

TEST_F(ZindleHttpTest, RequestDescriptors)
{
    const std::string echoUri = server_->Url("_test/echo");
    struct Case {
        const char* name;
        nlohmann::json descriptor;
        // Body given beside the descriptor, as a separate argument; most cases put it inside the
        // descriptor or have none.
        std::optional<std::vector<uint8_t>> body;
        std::string method;
        std::string sentBody;
        std::string contentType; // empty: none sent
        std::string range;       // empty: none sent
    };
    // Without an explicit method, a body makes the request a POST and its absence a GET. Both ends
    // of a range are included: 0 to 103 is 104 bytes, and an open range for the remainder starts
    // at 104.
    const std::vector<Case> cases = {
        {"address only", echoUri, std::nullopt, "GET", "", "", ""},
        {"address with body", echoUri, std::vector<uint8_t>{'x'}, "POST", "x", "application/binary", ""},
        {"GET drops the body", {{"uri", echoUri}, {"method", "GET"}, {"body", "dropped"}}, std::nullopt, "GET", "", "", ""},
        {"JSON body", {{"uri", echoUri}, {"body", {{"k", 1}}}}, std::nullopt, "POST", "{\"k\":1}", "application/json", ""},
        {"text body", {{"uri", echoUri}, {"body", "plain"}}, std::nullopt, "POST", "plain", "text/plain", ""},
        {"content type wins", {{"uri", echoUri}, {"body", "b"}, {"contentType", "application/x-k"}}, std::nullopt, "POST", "b",
         "application/x-k", ""},
        {"range with end", {{"uri", echoUri}, {"range", 0}, {"rangeEnd", 103}}, std::nullopt, "GET", "", "", "bytes=0-103"},
        {"open range", {{"uri", echoUri}, {"range", 104}}, std::nullopt, "GET", "", "", "bytes=104-"},
        {"explicit method", {{"uri", echoUri}, {"method", "PUT"}, {"body", "p"}}, std::nullopt, "PUT", "p", "text/plain", ""},
    };
    for (const Case& c : cases) {
        auto http = ZindleHttp::Request(c.descriptor, c.body);
        Deliver(http);
        auto echo = nlohmann::json::parse(http->text.value_or("{}"));
        // A key missing from the echo reads as an empty string, which is how the empty fields of
        // Case check that nothing was sent.
        EXPECT_EQ(echo.value("method", ""), c.method) << c.name;
        EXPECT_EQ(echo.value("body", ""), c.sentBody) << c.name;
        auto& headers = echo["headers"];
        EXPECT_EQ(headers.value("Content-Type", ""), c.contentType) << c.name;
        EXPECT_EQ(headers.value("Range", ""), c.range) << c.name;
    }
    auto withHeaders = ZindleHttp::Request(
        nlohmann::json{{"uri", echoUri}, {"headers", {{"X-N", 5}, {"X-S", "s"}}}, {"referer", "http://r/"}});
    Deliver(withHeaders);
    auto echo = nlohmann::json::parse(withHeaders->text.value_or("{}"));
    // A header value given as a JSON number is sent as its text.
    EXPECT_EQ(echo["headers"]["X-N"], "5");
    EXPECT_EQ(echo["headers"]["X-S"], "s");
    EXPECT_EQ(echo["headers"]["Referer"], "http://r/");

    // A server's content type that would break out of its header line is not sent.
    auto injected = ZindleHttp::Request(
        nlohmann::json{{"uri", echoUri}, {"body", "b"}, {"contentType", "text/plain\r\nX-Injected: 1"}});
    Deliver(injected);
    echo = nlohmann::json::parse(injected->text.value_or("{}"));
    EXPECT_FALSE(echo["headers"].contains("X-Injected"));
    // The whole content type is dropped, not shortened at the line break, and no default takes its
    // place. The body is still sent.
    EXPECT_FALSE(echo["headers"].contains("Content-Type"));
    EXPECT_EQ(echo.value("body", ""), "b");

    // A descriptor must be a string or an object. Other JSON throws from Request itself, so there
    // is no exchange whose handler could report it.
    EXPECT_THROW(ZindleHttp::Request(nlohmann::json::array({1, 2})), std::logic_error);
    EXPECT_THROW(ZindleHttp::Request(nlohmann::json(5)), std::logic_error);
}

TEST_F(ZindleHttpTest, FailingHandlerStillEndsTheExchange)
{
    auto http = ZindleHttp::Request("GET", server_->Url("hello.txt"), std::nullopt);
    bool called = false;
    http->onResponse = [&](ZindleHttp&) {
        called = true;
        throw std::runtime_error("handler failure");
    };
    // Waits for IsDelivered instead of the flag, to show that the exchange finishes even though
    // its handler throws.
    ASSERT_TRUE(Pump([&] { return http->IsDelivered(); }));
    EXPECT_TRUE(called);
    // An exchange without a handler is released all the same.
    auto silent = ZindleHttp::Request("GET", server_->Url("hello.txt"), std::nullopt);
    ASSERT_TRUE(Pump([&] { return silent->IsDelivered(); }));
    // The result can be read from the exchange itself when no handler was set.
    EXPECT_EQ(silent->text.value_or(""), "hello");
}

TEST(ZindleHttpDates, Rfc1123)
{
    using namespace std::chrono;
    UtcTime t = UtcTime(sys_days(year(1994) / November / 6)) + hours(8) + minutes(49) + seconds(37);
    // The weekday is worked out from the date: 6 November 1994 was a Sunday.
    EXPECT_EQ(ZindleHttp::DateString(t), "Sun, 06 Nov 1994 08:49:37 GMT");
    UtcTime parsed;
    ASSERT_TRUE(ZindleHttp::TryParseDate("Sun, 06 Nov 1994 08:49:37 GMT", parsed));
    EXPECT_EQ(parsed, t);
    // The earliest time still gets a four-digit year, and the next lines read it back to the same
    // value.
    EXPECT_EQ(ZindleHttp::DateString(UtcClock::MinValue()), "Mon, 01 Jan 0001 00:00:00 GMT");
    ASSERT_TRUE(ZindleHttp::TryParseDate("Mon, 01 Jan 0001 00:00:00 GMT", parsed));
    EXPECT_EQ(parsed, UtcClock::MinValue());
    // Refused in turn: a weekday that does not fit the date, the two older HTTP date forms, a zone
    // other than GMT, a day that does not exist, hour 24, empty text and a trailing space.
    for (const char* bad : {"Mon, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994",
                            "Sun, 06 Nov 1994 08:49:37 UTC", "Sun, 31 Feb 1994 08:49:37 GMT", "Sun, 06 Nov 1994 24:00:00 GMT",
                            "", "Sun, 06 Nov 1994 08:49:37 GMT "})
        EXPECT_FALSE(ZindleHttp::TryParseDate(bad, parsed)) << bad;
}

TEST(ZindleHttpDates, DecodeUtf8)
{
    // A leading byte order mark is removed, so the result can go straight to a JSON parser.
    EXPECT_EQ(ZindleHttp::DecodeUtf8("\xEF\xBB\xBF{}"), "{}");
    EXPECT_EQ(ZindleHttp::DecodeUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    // The literal is split because a hex escape takes every hex digit after it and would swallow
    // the 'b'. The invalid byte becomes U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(ZindleHttp::DecodeUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    // C0 can never start a character, so it and the stray 80 are replaced separately, giving two
    // marks.
    EXPECT_EQ(ZindleHttp::DecodeUtf8("\xC0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD"); // overlong
    // E2 82 is a valid beginning of a three-byte character, so the two bytes together give a
    // single mark.
    EXPECT_EQ(ZindleHttp::DecodeUtf8("\xE2\x82"), "\xEF\xBF\xBD"); // cut short: one per maximal invalid part
}
