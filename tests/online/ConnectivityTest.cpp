/*
 * Drives the reachability ping and the server clock check against a LocalServer, with UtcClock
 * fixed so that time offsets come out exact. Each test points the ping or the time address at a
 * route, starts the request, then pumps until a callback or the offset file shows the outcome. The
 * addresses, the exception logger, the config root and the fixed clock are static state that
 * outlives a test, so the fixture puts them back afterwards.
 */
#include "online/ZindleConnectivity.h"

#include <gtest/gtest.h>

#include "OnlineTestSupport.h"
#include "online/ConfigStorage.h"
#include "online/TimeChecker.h"
#include "server/LocalServer.h"

using namespace korvan;
using namespace std::chrono;
using korvan::test::OnlineTest;
using korvan::test::Pump;

namespace {

const UtcTime NOW = UtcTime(sys_days(year(2032) / May / 6)) + hours(7);

class ConnectivityTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        UtcClock::SetFixedNow(NOW);
        LocalServer::Options options;
        server_ = std::make_unique<LocalServer>(options);
        // The query supplies both the body and the content type, so this one route can play every
        // ping case.
        server_->Http().Get("/reply", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_param_value("body"), req.get_param_value("type").c_str());
        });
        // A reply dated `offset` seconds from the test's now.
        server_->Http().Get(R"(/dated/(-?\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // The date comes from the same fixed clock that the client reads, so the measured
            // difference is exactly the offset: "dated/-300" at 07:00:00 answers 06:55:00.
            res.set_header("Date", ZindleHttp::DateString(UtcClock::Now() + seconds(std::stoll(req.matches[1]))));
            res.set_content("ok", "text/plain");
        });
        ASSERT_TRUE(server_->Start());
        ConfigStorage::SetRoot(server_->BaseUrl());
    }
    void TearDown() override
    {
        // The "/dated" handler reads UtcClock, so the server goes before the fixed time is
        // cleared.
        server_.reset();
        ZindleConnectivity::SetPingUri(std::nullopt);
        TimeChecker::SetTimeServerUri(std::nullopt);
        TimeChecker::SetExceptionLogger(nullptr);
        ConfigStorage::Reset();
        UtcClock::SetFixedNow(std::nullopt);
        OnlineTest::TearDown();
    }
    static bool Ping()
    {
        // Starts empty so that a callback that never comes differs from a "false" answer: the wait
        // then fails the test, and the ping counts as offline.
        std::optional<bool> result;
        ZindleConnectivity::PingTest([&](bool ok) { result = ok; });
        EXPECT_TRUE(Pump([&] { return result.has_value(); }));
        return result.value_or(false);
    }
    std::string Reply(const std::string& body, const std::string& type)
    {
        // Both values are escaped because the bodies include a space and a newline.
        return server_->Url("reply?type=" + test::EncodeUrl(type) + "&body=" + test::EncodeUrl(body));
    }

    std::unique_ptr<LocalServer> server_;
};

} // namespace

TEST_F(ConnectivityTest, OnlineOnlyWhenTheReplyIsExactly47)
{
    struct Case {
        const char* body;
        const char* type;
        bool online;
    };
    const Case cases[] = {
        {"47", "text/plain", true},
        {"47\n", "text/plain", false},
        {" 47", "text/plain", false},
        {"48", "text/plain", false},
        {"47", "application/octet-stream", false},
    };
    for (const Case& c : cases) {
        ZindleConnectivity::SetPingUri(Reply(c.body, c.type));
        EXPECT_EQ(Ping(), c.online) << "'" << c.body << "' as " << c.type;
    }
    // No route of the fixture serves this name.
    ZindleConnectivity::SetPingUri(server_->Url("missing.txt"));
    EXPECT_FALSE(Ping());
    ZindleConnectivity::SetPingUri(std::nullopt);
    ConfigStorage::SetOffline();
    EXPECT_FALSE(Ping());
    // Reachable is separate from the ping: it stays true although the ping has just failed, and
    // changes once NotReachable is set.
    EXPECT_TRUE(ZindleConnectivity::Reachable());
    ZindleConnectivity::SetReachability(ZindleConnectivity::NotReachable);
    EXPECT_FALSE(ZindleConnectivity::Reachable());
    // TearDown does not clear this override, so the test does it.
    ZindleConnectivity::SetReachability(std::nullopt);
}

TEST_F(ConnectivityTest, ClockOffsetsUnderTwoMinutesCountAsZero)
{
    test::CreateGlobal();
    struct Case {
        int serverAheadSeconds;
        int64_t storedSeconds;
    };
    // 90 and -119 lie within two minutes on either side and become 0, while 180 and -300 keep
    // their full size and sign.
    for (Case c : {Case{90, 0}, Case{180, 180}, Case{-300, -300}, Case{-119, 0}}) {
        TimeChecker::SetTimeServerUri(server_->Url("dated/" + std::to_string(c.serverAheadSeconds)));
        TimeChecker* checker = TimeChecker::Create();
        ASSERT_TRUE(checker);
        EXPECT_EQ(TimeChecker::instance(), checker);
        // The first frame after creation checks at once.
        UtcClock::Advance(seconds(1));
        // The file's appearance is the sign that the check has run, which is why none may be left
        // over from an earlier pass.
        ASSERT_TRUE(Pump([&] { return std::filesystem::exists(TimeChecker::filePath()); }));
        Pump([] { return false; }, 3);
        EXPECT_EQ(duration_cast<seconds>(TimeChecker::GetDifference()).count(), c.storedSeconds) << c.serverAheadSeconds;
        std::string bytes = test::ReadFile(TimeChecker::filePath());
        ASSERT_EQ(bytes.size(), 8u);
        int64_t ticks = 0;
        // The offset is stored low byte first, so reading starts at the last byte. Without the
        // cast to uint8_t, a byte of 0x80 or more could be sign-extended and overwrite the higher
        // bits already gathered.
        for (int i = 7; i >= 0; --i)
            ticks = (ticks << 8) | static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
        // A tick is 100 ns, so 180 s is stored as 1,800,000,000 and -300 s as -3,000,000,000.
        EXPECT_EQ(ticks, c.storedSeconds * 10'000'000);
        // The next check is an hour later.
        EXPECT_EQ(checker->expiry, UtcClock::Now() + hours(1));
        // The next pass creates its own checker, so this one has to be gone first; the pump runs
        // until instance() is null.
        engine::Object::Destroy(checker);
        Pump([] { return TimeChecker::instance() == nullptr; });
        std::filesystem::remove(TimeChecker::filePath());
    }
}

TEST_F(ConnectivityTest, ShortOffsetFileFailsToLoad)
{
    test::CreateGlobal();
    // Four bytes, where a saved offset has eight.
    test::WriteFile(TimeChecker::filePath(), "1234");
    std::vector<std::string> logged;
    TimeChecker::SetExceptionLogger([&](const std::string& m) { logged.push_back(m); });
    // This address gives no usable time, so a reply cannot replace the offset that failed to load.
    TimeChecker::SetTimeServerUri(server_->Url("missing"));
    TimeChecker* checker = TimeChecker::Create();
    ASSERT_TRUE(checker);
    // Checked before any pumping: the failed load is logged once during creation, and the
    // difference stays zero.
    EXPECT_EQ(logged.size(), 1u);
    EXPECT_EQ(TimeChecker::GetDifference().count(), 0);
    EXPECT_FALSE(checker->LoadData());

    // A stored offset is read back.
    checker->cachedDifference = TimeChecker::TimeSpan(seconds(600));
    ASSERT_TRUE(checker->SaveData());
    // Cleared so that the 600 s below can come only from the file.
    checker->cachedDifference = TimeChecker::TimeSpan(0);
    ASSERT_TRUE(checker->LoadData());
    EXPECT_EQ(duration_cast<seconds>(checker->cachedDifference).count(), 600);
}

TEST_F(ConnectivityTest, TimeServerNeedsStatus200AndAnExactDate)
{
    server_->Http().Get("/baddate", [](const httplib::Request&, httplib::Response& res) {
        // This names the very instant of NOW, but in the older HTTP date form with a full weekday
        // and a two-digit year, so only its format can be the reason for refusal.
        res.set_header("Date", "Thursday, 06-May-32 07:00:00 GMT");
        res.set_content("ok", "text/plain");
    });
    for (const std::string& path : {std::string("baddate"), std::string("missing")}) {
        TimeChecker::SetTimeServerUri(server_->Url(path));
        bool delivered = false;
        TimeChecker::GetNistTime([&](UtcTime) { delivered = true; });
        // A callback that must not come cannot be waited for. The requests are run to their end
        // first, then pumping goes on a little longer to catch a late delivery.
        Pump([] { return ZindleHttp::RunningCount() == 0; });
        Pump([] { return false; }, 3);
        EXPECT_FALSE(delivered) << path;
    }
    // The same call with a proper date does deliver, which shows that the silence above came from
    // the replies.
    TimeChecker::SetTimeServerUri(server_->Url("dated/5"));
    std::optional<UtcTime> date;
    TimeChecker::GetNistTime([&](UtcTime t) { date = t; });
    ASSERT_TRUE(Pump([&] { return date.has_value(); }));
    EXPECT_EQ(*date, NOW + seconds(5));
}
