/*
 * Runs DownloadCache against a scripted HTTP server and checks what it delivers, what it stores
 * and when it asks again. A test scripts a reply for a path, fetches it through the cache, pumps
 * until the callback comes, then looks at the entry, its files and the request count, which tells
 * an answer from disk from one off the network. UtcClock starts fixed at T0, so expiry times are
 * exact and a test ages an entry by advancing the clock. Caches opened under the same name share a
 * folder, which the reopening tests rely on.
 */
#include "online/DownloadCache.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "OnlineTestSupport.h"
#include "core/Persist.h"
#include "engine/base/Clock.h"
#include "engine/io/Resources.h"
#include "server/LocalServer.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

using namespace korvan;
using namespace std::chrono;
using korvan::test::OnlineTest;
using korvan::test::Pump;

namespace {

// A fixed "now" for freshness: 2030-03-04 05:06:07 UTC.
const UtcTime T0 = UtcTime(sys_days(year(2030) / March / 4)) + hours(5) + minutes(6) + seconds(7);

// Replies set by the test per path, with the requests they received.
class ScriptedServer {
public:
    // The defaults act like a helpful server. With conditional or ranges switched off, the
    // scripted status and body go out whatever the matching request header asks for.
    struct Reply {
        int status = 200;
        std::string contentType = "text/plain";
        std::string body;
        std::map<std::string, std::string> headers;
        // Answer If-None-Match with 304 when it names the ETag header.
        bool conditional = true;
        // Answer a Range request with 206 and a Content-Range.
        bool ranges = true;
    };

    ScriptedServer()
    {
        LocalServer::Options options;
        server_ = std::make_unique<LocalServer>(options);
        server_->Http().Get(R"(/s/(.*))", [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
        EXPECT_TRUE(server_->Start());
    }

    void Set(const std::string& path, Reply reply)
    {
        // Answer runs on the server's side while the test changes replies, so both take the lock.
        std::lock_guard lock(mutex_);
        replies_[path] = std::move(reply);
    }
    std::string Url(const std::string& path) const { return server_->Url("s/" + path); }
    size_t Count(const std::string& path) const { return server_->RequestCount("/s/" + path); }
    // The request headers of the last request for a path.
    std::string LastHeader(const std::string& path, const std::string& name)
    {
        std::lock_guard lock(mutex_);
        auto it = lastHeaders_.find(path);
        if (it == lastHeaders_.end())
            return {};
        // The map compares names exactly, so a test must spell a header as the client sends it. An
        // absent header reads as an empty string, which lets a test show that none was sent.
        auto h = it->second.find(name);
        return h == it->second.end() ? std::string() : h->second;
    }
    // Fetches after this find no server at all, a different failure from a scripted error status.
    void Stop() { server_->Stop(); }

private:
    // Chooses the reply in a fixed order: 404 for an unscripted path, 304 for a matching ETag, 206
    // for a range, else the scripted status and body.
    void Answer(const httplib::Request& req, httplib::Response& res)
    {
        std::string path = req.matches[1];
        Reply reply;
        {
            std::lock_guard lock(mutex_);
            // Recorded before the reply is looked up, so unscripted paths are noted too. Clearing
            // first keeps a header of an earlier request from seeming to belong to this one.
            auto& seen = lastHeaders_[path];
            seen.clear();
            for (const auto& [k, v] : req.headers)
                seen[k] = v;
            auto it = replies_.find(path);
            if (it == replies_.end()) {
                res.status = 404;
                return;
            }
            // Copied under the lock, so the reply can be built without holding it and Set may
            // replace the script meanwhile.
            reply = it->second;
        }
        // Set before the branches below so that a 304 and a 206 carry the scripted headers too.
        // The revalidation tests need this: a 304 brings the new Date and Cache-Control.
        for (const auto& [k, v] : reply.headers)
            res.set_header(k.c_str(), v);
        auto etag = reply.headers.find("ETag");
        // The tag is compared as a whole string, quotes included. If-Modified-Since is recorded
        // but plays no part in the decision.
        if (reply.conditional && etag != reply.headers.end() && req.get_header_value("If-None-Match") == etag->second) {
            res.status = 304;
            return;
        }
        // Only a scripted 200 is turned into a range reply, so a test can script its own 206 with
        // any Content-Range.
        if (reply.ranges && reply.status == 200) {
            if (auto range = LocalServer::ParseRange(req, static_cast<int64_t>(reply.body.size()))) {
                res.status = 206;
                // Both ends are inclusive, hence the + 1 in the length: "bytes=0-103" of 300 bytes
                // answers "bytes 0-103/300" with 104 bytes.
                res.set_header("Content-Range", "bytes " + std::to_string(range->first) + "-" + std::to_string(range->second)
                                                    + "/" + std::to_string(reply.body.size()));
                res.set_content(reply.body.substr(static_cast<size_t>(range->first),
                                                  static_cast<size_t>(range->second - range->first + 1)),
                                reply.contentType.c_str());
                return;
            }
        }
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType.c_str());
    }

    std::unique_ptr<LocalServer> server_;
    std::mutex mutex_;
    std::map<std::string, Reply> replies_;
    std::map<std::string, std::map<std::string, std::string>> lastHeaders_;
};

ScriptedServer::Reply Cacheable(std::string body, std::string cacheControl = "public, max-age=60")
{
    ScriptedServer::Reply r;
    r.body = std::move(body);
    // The date stays at T0 even after a test has moved the clock. With max-age=60, a reply fetched
    // 60 s or more later is therefore already stale on arrival, unless the test sets a newer Date.
    r.headers["Date"] = ZindleHttp::DateString(T0);
    // An empty argument leaves the header out altogether, which makes a reply without any
    // freshness.
    if (!cacheControl.empty())
        r.headers["Cache-Control"] = std::move(cacheControl);
    return r;
}

class DownloadCacheTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        UtcClock::SetFixedNow(T0);
        server_ = std::make_unique<ScriptedServer>();
    }
    void TearDown() override
    {
        // Gone before the fixed clock is cleared and the base fixture is torn down.
        server_.reset();
        UtcClock::SetFixedNow(std::nullopt);
        OnlineTest::TearDown();
    }

    // Turns the callback into a return value by pumping until it has run. A separate flag marks
    // completion because an empty optional is itself a valid result, meaning that nothing could be
    // delivered.
    static std::optional<std::string> Text(DownloadCache& cache, const std::string& uri)
    {
        bool done = false;
        std::optional<std::string> out;
        cache.FetchText(uri, [&](std::optional<std::string> text) {
            out = std::move(text);
            done = true;
        });
        EXPECT_TRUE(Pump([&] { return done; }));
        return out;
    }
    // Both ends are inclusive, and an end of 0 means up to the last byte: (0, 0) asks for
    // everything and (250, 0) for the tail from byte 250. No entry name is given, so the entry is
    // found by its address.
    static std::optional<std::string> Bytes(DownloadCache& cache, const std::string& uri, int32_t start, int32_t end)
    {
        bool done = false;
        std::optional<std::string> out;
        cache.FetchBytes(std::nullopt, uri, start, end, [&](std::optional<std::vector<uint8_t>> bytes) {
            // An empty body becomes an empty string, while a failed fetch leaves the optional
            // empty.
            if (bytes)
                out = std::string(bytes->begin(), bytes->end());
            done = true;
        });
        EXPECT_TRUE(Pump([&] { return done; }));
        return out;
    }

    std::unique_ptr<ScriptedServer> server_;
};

} // namespace

TEST_F(DownloadCacheTest, MaxAgeIsFreshFromTheDateHeader)
{
    // The third argument is the capacity, where -1 sets no limit, and the last one turns on
    // encryption.
    DownloadCache cache("plain", false, -1, false);
    auto reply = Cacheable("v1");
    reply.headers["ETag"] = "\"e1\"";
    server_->Set("a", reply);
    EXPECT_EQ(Text(cache, server_->Url("a")), "v1");
    EXPECT_EQ(server_->Count("a"), 1u);

    // With true the lookup goes by address; without it, the first argument is an entry name.
    auto* info = cache.GetFileInfo(server_->Url("a"), true);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->expiry, T0 + seconds(60));
    EXPECT_TRUE(info->bExpires);
    EXPECT_EQ(info->etag.value_or(""), "\"e1\"");
    EXPECT_EQ(info->uri, server_->Url("a"));
    EXPECT_EQ(info->length, 2);

    // Within the 60 s no request is made, even when the server changed.
    server_->Set("a", Cacheable("v2"));
    UtcClock::Advance(seconds(59));
    EXPECT_EQ(Text(cache, server_->Url("a")), "v1");
    EXPECT_EQ(server_->Count("a"), 1u);

    // At 60 s it is stale: a conditional request goes out.
    UtcClock::Advance(seconds(1));
    // The new script has no ETag, so the server cannot answer 304 and sends the new body in full.
    EXPECT_EQ(Text(cache, server_->Url("a")), "v2");
    EXPECT_EQ(server_->Count("a"), 2u);
    EXPECT_EQ(server_->LastHeader("a", "If-None-Match"), "\"e1\"");

    // The 60 s count from the reply's date, not from its arrival.
    auto dated = Cacheable("d");
    // A reply already 45 s old has 15 of its 60 s left.
    dated.headers["Date"] = ZindleHttp::DateString(UtcClock::Now() - seconds(45));
    server_->Set("dated", dated);
    EXPECT_EQ(Text(cache, server_->Url("dated")), "d");
    auto* datedInfo = cache.GetFileInfo(server_->Url("dated"), true);
    ASSERT_TRUE(datedInfo);
    EXPECT_EQ(datedInfo->expiry, UtcClock::Now() + seconds(15));
}

TEST_F(DownloadCacheTest, FreshnessFollowsTheGameClock)
{
    DownloadCache cache("game-clock", false, -1, false);
    server_->Set("g", Cacheable("g1"));
    // The other tests move UtcClock. Here only the engine's clock is moved, and the copy must
    // still turn stale at 60 s.
    engine::Clock::SetFixedUtcNow(std::chrono::time_point_cast<engine::Ticks>(T0));
    EXPECT_EQ(Text(cache, server_->Url("g")), "g1");
    server_->Set("g", Cacheable("g2"));
    engine::Clock::Advance(std::chrono::duration_cast<engine::Ticks>(seconds(59)));
    EXPECT_EQ(Text(cache, server_->Url("g")), "g1");
    engine::Clock::Advance(std::chrono::duration_cast<engine::Ticks>(seconds(1)));
    EXPECT_EQ(Text(cache, server_->Url("g")), "g2");
    EXPECT_EQ(server_->Count("g"), 2u);
}

TEST_F(DownloadCacheTest, FreshnessRules)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> headers;
        bool stored;
        bool staleAfterTwoYears;
    };
    // This is 730 days, the same instant at which the loop below asks whether the entry is stale.
    const std::string inTwoYears = ZindleHttp::DateString(T0 + hours(24 * 730));
    const std::string inOneHour = ZindleHttp::DateString(T0 + hours(1));
    // An entry is stored only if some header speaks for it, and no-store or must-revalidate
    // outweighs a max-age beside it. "private" alone is stored but has no lifetime. Staleness is
    // asked at the exact two-year Expires date, yet that entry must still count as fresh, though a
    // max-age copy is stale at its exact expiry.
    const std::vector<Case> cases = {
        {"max-age", {{"Cache-Control", "max-age=60"}}, true, true},
        {"quoted max-age", {{"Cache-Control", "Public, MAX-AGE=\"60\""}}, true, true},
        {"public immutable", {{"Cache-Control", "public, immutable"}}, true, false},
        {"expires far ahead", {{"Expires", inTwoYears}}, true, false},
        {"expires soon", {{"Expires", inOneHour}}, true, true},
        {"public with bad expires", {{"Cache-Control", "public"}, {"Expires", "soon"}}, true, true},
        {"nothing", {}, false, false},
        {"private without freshness", {{"Cache-Control", "private"}}, true, true},
        {"no-store", {{"Cache-Control", "public, max-age=60, no-store"}}, false, false},
        {"no-cache", {{"Cache-Control", "no-cache"}}, false, false},
        {"must-revalidate", {{"Cache-Control", "max-age=60, must-revalidate"}}, false, false},
        {"unknown directive only", {{"Cache-Control", "stale-while-revalidate=5"}}, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A cache of its own for each case, so that no entry or file of another case can affect
        // the result.
        DownloadCache cache("rules" + std::to_string(n++), false, -1, false);
        ScriptedServer::Reply reply;
        reply.body = "body";
        reply.headers = c.headers;
        reply.headers["Date"] = ZindleHttp::DateString(T0);
        server_->Set(c.name, reply);
        // The server matches the decoded path, so the reply is scripted under the plain name while
        // the address carries its spaces escaped.
        std::string uri = server_->Url(test::EncodeUrl(c.name));
        EXPECT_EQ(Text(cache, uri), "body") << c.name; // delivered whether stored or not
        auto* info = cache.GetFileInfo(uri, true);
        EXPECT_EQ(info != nullptr, c.stored) << c.name;
        // The checks below need an entry, and the uncacheable cases rightly have none.
        if (!info)
            continue;
        EXPECT_TRUE(std::filesystem::exists(cache.GetPath(info->filename))) << c.name;
        EXPECT_EQ(info->IsStale(T0 + hours(24 * 730)), c.staleAfterTwoYears) << c.name;
    }
}

TEST_F(DownloadCacheTest, ImmutableWithoutMaxAgeHasTheMinimumExpiryButNeverGoesStale)
{
    DownloadCache cache("immutable", false, -1, false);
    server_->Set("i", Cacheable("forever", "public, immutable"));
    EXPECT_EQ(Text(cache, server_->Url("i")), "forever");
    auto* info = cache.GetFileInfo(server_->Url("i"), true);
    ASSERT_TRUE(info);
    // The minimum time looks long past, so it is bExpires that must decide here: comparing the
    // expiry alone would make this entry stale at once.
    EXPECT_EQ(info->expiry, UtcClock::MinValue());
    EXPECT_FALSE(info->bExpires);
    UtcClock::Advance(hours(24 * 3650));
    EXPECT_EQ(Text(cache, server_->Url("i")), "forever");
    // Ten years of 365 days later, the first request is still the only one.
    EXPECT_EQ(server_->Count("i"), 1u);
}

TEST_F(DownloadCacheTest, UncacheableReplyRemovesTheStoredCopy)
{
    DownloadCache cache("remove", false, -1, false);
    server_->Set("r", Cacheable("old"));
    EXPECT_EQ(Text(cache, server_->Url("r")), "old");
    auto* info = cache.GetFileInfo(server_->Url("r"), true);
    ASSERT_TRUE(info);
    // Both paths are taken now because the second fetch removes the entry that info points to.
    std::string body = cache.GetPath(info->filename);
    std::string meta = cache.GetInfoPath(info->filename);
    ASSERT_TRUE(std::filesystem::exists(body));
    ASSERT_TRUE(std::filesystem::exists(meta));

    // Past the 60 s, so the cache has to ask again and sees the new headers.
    UtcClock::Advance(seconds(120));
    server_->Set("r", Cacheable("new", ""));
    // The new text is delivered although it may not be kept. Leaving the old copy would let
    // outdated text come back later.
    EXPECT_EQ(Text(cache, server_->Url("r")), "new");
    EXPECT_FALSE(cache.GetFileInfo(server_->Url("r"), true));
    EXPECT_FALSE(std::filesystem::exists(body));
    EXPECT_FALSE(std::filesystem::exists(meta));
}

TEST_F(DownloadCacheTest, NotModifiedRefreshesTheMetadataAndKeepsTheBody)
{
    DownloadCache cache("revalidate", false, -1, false);
    auto reply = Cacheable("kept");
    reply.headers["ETag"] = "\"v1\"";
    reply.headers["Last-Modified"] = ZindleHttp::DateString(T0 - hours(1));
    server_->Set("n", reply);
    EXPECT_EQ(Text(cache, server_->Url("n")), "kept");

    UtcClock::Advance(seconds(90));
    // With the ETag unchanged the server answers 304, so this body would show up only if the
    // condition had not been sent.
    reply.body = "never sent";
    reply.headers["Date"] = ZindleHttp::DateString(T0 + seconds(90));
    server_->Set("n", reply);
    EXPECT_EQ(Text(cache, server_->Url("n")), "kept");
    EXPECT_EQ(server_->Count("n"), 2u);
    EXPECT_EQ(server_->LastHeader("n", "If-None-Match"), "\"v1\"");
    EXPECT_EQ(server_->LastHeader("n", "If-Modified-Since"), ZindleHttp::DateString(T0 - hours(1)));

    auto* info = cache.GetFileInfo(server_->Url("n"), true);
    ASSERT_TRUE(info);
    // Counted from the date of the 304: T0 + 90 s + 60 s. From the first reply's date it would
    // have been T0 + 60 s and already past.
    EXPECT_EQ(info->expiry, T0 + seconds(150));
    EXPECT_EQ(info->lastModified, T0 - hours(1));
    // Fresh again: no third request.
    EXPECT_EQ(Text(cache, server_->Url("n")), "kept");
    EXPECT_EQ(server_->Count("n"), 2u);
}

TEST_F(DownloadCacheTest, NotModifiedWithoutFreshnessStillDeliversTheStoredCopy)
{
    DownloadCache cache("revalidate-bare", false, -1, false);
    auto reply = Cacheable("kept");
    reply.headers["ETag"] = "\"v1\"";
    server_->Set("b", reply);
    EXPECT_EQ(Text(cache, server_->Url("b")), "kept");

    // The 304 carries no Cache-Control and no Expires.
    UtcClock::Advance(seconds(90));
    // The ETag still matches, so the answer is a 304. The missing freshness must not be treated as
    // in a full reply, where it removes the entry, because the 304 brings no body to deliver
    // instead.
    reply.headers.erase("Cache-Control");
    server_->Set("b", reply);
    EXPECT_EQ(Text(cache, server_->Url("b")), "kept");
    EXPECT_EQ(server_->Count("b"), 2u);
    auto* info = cache.GetFileInfo(server_->Url("b"), true);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->IsStale(UtcClock::Now()));
    // Every later use revalidates it.
    EXPECT_EQ(Text(cache, server_->Url("b")), "kept");
    EXPECT_EQ(server_->Count("b"), 3u);
    EXPECT_EQ(server_->LastHeader("b", "If-None-Match"), "\"v1\"");
}

TEST_F(DownloadCacheTest, StaleCopyIsUsedWhenTheNetworkFails)
{
    DownloadCache cache("offline", false, -1, false);
    server_->Set("o", Cacheable("stored"));
    EXPECT_EQ(Text(cache, server_->Url("o")), "stored");
    // The copy has to be stale, otherwise it would be served without trying the network and the
    // failures below would go untested.
    UtcClock::Advance(hours(1));
    ScriptedServer::Reply failing;
    failing.status = 500;
    server_->Set("o", failing);
    // An error status falls back to the stale copy, and so does a server that cannot be reached,
    // below.
    EXPECT_EQ(Text(cache, server_->Url("o")), "stored");
    server_->Stop();
    EXPECT_EQ(Text(cache, server_->Url("o")), "stored");
    // With no stored copy there is nothing to fall back on, so the callback gets an empty
    // optional.
    EXPECT_EQ(Text(cache, server_->Url("never-fetched")), std::nullopt);
}

TEST_F(DownloadCacheTest, RangeThenTheWhole)
{
    DownloadCache cache("ranges", false, -1, false);
    std::string body;
    // Neighbouring bytes differ, so a slice that is off by one shows up in the comparison.
    for (int i = 0; i < 300; ++i)
        body.push_back(static_cast<char>('A' + i % 26));
    auto reply = Cacheable(body);
    reply.contentType = "application/octet-stream";
    server_->Set("replay", reply);
    const std::string uri = server_->Url("replay");

    EXPECT_EQ(Bytes(cache, uri, 0, 103), body.substr(0, 104));
    EXPECT_EQ(server_->LastHeader("replay", "Range"), "bytes=0-103");
    auto* info = cache.GetFileInfo(uri, true);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->partialStart, 0);
    EXPECT_EQ(info->partialEnd, 103);
    // The length is the total from Content-Range, not the 104 bytes held, so the entry can tell
    // that it is partial.
    EXPECT_EQ(info->length, 300);

    // A range inside the stored one comes from disk.
    EXPECT_EQ(Bytes(cache, uri, 10, 19), body.substr(10, 10));
    EXPECT_EQ(server_->Count("replay"), 1u);

    // The whole resource is not covered by the partial entry.
    EXPECT_EQ(Bytes(cache, uri, 0, 0), body);
    EXPECT_EQ(server_->Count("replay"), 2u);
    // A request for everything sends no Range header, and its reply replaces the partial entry.
    EXPECT_EQ(server_->LastHeader("replay", "Range"), "");
    info = cache.GetFileInfo(uri, true);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->IsWhole());
    EXPECT_EQ(info->length, 300);
    // Now every range is answered from the whole body.
    EXPECT_EQ(Bytes(cache, uri, 250, 0), body.substr(250));
    // The end lies far past the last byte, 299, and is cut back, which leaves 10 bytes.
    EXPECT_EQ(Bytes(cache, uri, 290, 1000), body.substr(290));
    EXPECT_EQ(server_->Count("replay"), 2u);
}

TEST_F(DownloadCacheTest, WholeReplyToARangeRequestIsSliced)
{
    DownloadCache cache("slice", false, -1, false);
    auto reply = Cacheable("0123456789");
    reply.contentType = "application/octet-stream";
    // The server ignores the Range header and sends all ten bytes with status 200, so the cache
    // must cut out bytes 2 to 4 itself.
    reply.ranges = false;
    server_->Set("w", reply);
    EXPECT_EQ(Bytes(cache, server_->Url("w"), 2, 4), "234");
}

TEST_F(DownloadCacheTest, MalformedContentRangeKeepsNothing)
{
    DownloadCache cache("badrange", false, -1, false);
    // In turn: an end before the start, an end past the last byte of ten (index 9), a unit other
    // than bytes, and no total length.
    for (const char* header : {"bytes 5-2/10", "bytes 0-10/10", "items 0-1/10", "bytes 0-1"}) {
        ScriptedServer::Reply reply = Cacheable("xy");
        // Scripting the 206 directly keeps Answer from writing a correct Content-Range over the
        // bad one.
        reply.status = 206;
        reply.ranges = false;
        reply.contentType = "application/octet-stream";
        reply.headers["Content-Range"] = header;
        server_->Set("bad", reply);
        // The delivered value is ignored, since this test is only about what gets stored.
        Bytes(cache, server_->Url("bad"), 0, 1);
        EXPECT_FALSE(cache.GetFileInfo(server_->Url("bad"), true)) << header;
    }
}

TEST_F(DownloadCacheTest, FetchesOfOneEntryShareOneRequest)
{
    DownloadCache cache("joined", false, -1, false);
    server_->Set("j", Cacheable("shared"));
    std::vector<std::optional<std::string>> results;
    cache.FetchText(server_->Url("j"), [&](std::optional<std::string> t) { results.push_back(t); });
    // Called before any pumping, so the first fetch is still under way and this one has to join
    // it.
    cache.FetchText(server_->Url("j"), [&](std::optional<std::string> t) { results.push_back(t); });
    ASSERT_TRUE(Pump([&] { return results.size() == 2; }));
    EXPECT_EQ(server_->Count("j"), 1u);
    EXPECT_EQ(results[0], "shared");
    EXPECT_EQ(results[1], "shared");
}

TEST_F(DownloadCacheTest, CapacityEvictsTheLeastRecentlyUsed)
{
    DownloadCache cache("lru", false, 10, false);
    std::vector<std::string> removed;
    // Listens from the start, so the single removal expected at the end also shows that filling up
    // to the limit evicted nothing.
    cache.onRemoveFile.Subscribe([&](const std::string& path) { removed.push_back(path); });
    // The clock stands still throughout, so the order of use cannot come from UtcClock.
    for (int i = 0; i < 10; ++i) {
        server_->Set("e" + std::to_string(i), Cacheable("body" + std::to_string(i)));
        Text(cache, server_->Url("e" + std::to_string(i)));
    }
    EXPECT_EQ(cache.FileCount(), 10);
    // Using entry 0 makes entry 1 the oldest.
    EXPECT_EQ(Text(cache, server_->Url("e0")), "body0");
    // The entry's name is kept because the file paths are still to be checked once the entry is
    // gone.
    std::string oldest = cache.GetHashFromUri(server_->Url("e1"));
    ASSERT_TRUE(std::filesystem::exists(cache.GetPath(oldest)));

    server_->Set("e10", Cacheable("body10"));
    EXPECT_EQ(Text(cache, server_->Url("e10")), "body10");
    EXPECT_EQ(cache.FileCount(), 10);
    EXPECT_FALSE(cache.GetFileInfo(oldest));
    EXPECT_FALSE(std::filesystem::exists(cache.GetPath(oldest)));
    EXPECT_FALSE(std::filesystem::exists(cache.GetInfoPath(oldest)));
    ASSERT_EQ(removed.size(), 1u);
    // Both files are deleted, but listeners hear of the removal once, with the path of the body.
    EXPECT_EQ(removed[0], cache.GetPath(oldest));
    EXPECT_TRUE(cache.GetFileInfo(server_->Url("e0"), true));
}

TEST_F(DownloadCacheTest, ReopeningReadsEntriesAndEvictsBeyondCapacity)
{
    auto reply = Cacheable("{\"k\":1}");
    reply.contentType = "application/json";
    reply.headers["ETag"] = "\"tag\"";
    reply.headers["Last-Modified"] = ZindleHttp::DateString(T0 - hours(2));
    server_->Set("doc", reply);
    std::string name;
    {
        DownloadCache cache("reopen", false, -1, false);
        EXPECT_EQ(Text(cache, server_->Url("doc")), "{\"k\":1}");
        for (int i = 0; i < 4; ++i) {
            server_->Set("x" + std::to_string(i), Cacheable("x"));
            Text(cache, server_->Url("x" + std::to_string(i)));
        }
        name = cache.GetHashFromUri(server_->Url("doc"));
        // An ordered parser keeps the members as written, which lets the test pin their order. The
        // order matters because reading stops at the first bad member.
        auto meta = nlohmann::ordered_json::parse(test::ReadFile(cache.GetInfoPath(name)));
        std::vector<std::string> keys;
        for (auto it = meta.begin(); it != meta.end(); ++it)
            keys.push_back(it.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"uri", "contentType", "expires", "etag", "lastModified", "length"}));
        EXPECT_EQ(meta["expires"], ZindleHttp::DateString(T0 + seconds(60)));
    }
    DownloadCache again("reopen", false, -1, false);
    // The document and the four small entries.
    EXPECT_EQ(again.FileCount(), 5);
    auto* info = again.GetFileInfo(name);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->etag.value_or(""), "\"tag\"");
    EXPECT_EQ(info->expiry, T0 + seconds(60));
    EXPECT_EQ(info->lastModified, T0 - hours(2));
    EXPECT_EQ(info->contentType.value_or(""), "application/json");
    EXPECT_EQ(Text(again, server_->Url("doc")), "{\"k\":1}");
    // The clock has not moved since the first fetch, so the reopened copy is fresh and no request
    // goes out.
    EXPECT_EQ(server_->Count("doc"), 1u);

    // The folder holds five entries, so opening it with room for three has to evict two at once,
    // without any fetch.
    DownloadCache bounded("reopen", false, 3, false);
    EXPECT_EQ(bounded.FileCount(), 3);
    int bodies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(bounded.cachePath()))
        bodies += entry.path().extension() == ".data";
    EXPECT_EQ(bodies, 3);
}

TEST_F(DownloadCacheTest, MetadataReadingStopsAtTheFirstBadMember)
{
    DownloadCache::CacheFileInfo info;
    // The bad date comes before the etag, so the etag is never read, while the uri before it is
    // kept. bExpires is set nonetheless, so an unreadable date does not make the entry last for
    // ever.
    info.FromJson(nlohmann::ordered_json::parse(R"({"uri":"u","expires":"bad date","etag":"e"})"));
    EXPECT_EQ(info.uri, "u");
    EXPECT_TRUE(info.bExpires);
    EXPECT_FALSE(info.etag);

    DownloadCache::CacheFileInfo fileTime;
    // An expiry may also be a number, read as file time; this one goes there and back without
    // loss.
    const int64_t ticks = UtcClock::ToFileTime(T0);
    fileTime.FromJson(nlohmann::ordered_json{{"expires", ticks}, {"length", 7}});
    EXPECT_EQ(fileTime.expiry, T0);
    EXPECT_EQ(fileTime.length, 7);

    DownloadCache::CacheFileInfo none;
    // A length of the wrong type keeps its default and raises no error.
    none.FromJson(nlohmann::ordered_json::parse(R"({"length":"seven"})"));
    EXPECT_EQ(none.length, 0);
    EXPECT_FALSE(none.bExpires);
}

TEST_F(DownloadCacheTest, EncryptedCacheKeepsNothingInTheClear)
{
    auto reply = Cacheable("secret configuration");
    reply.headers["ETag"] = "\"etag-value\"";
    server_->Set("c", reply);
    std::string name;
    {
        DownloadCache cache("config", false, -1, true);
        EXPECT_EQ(Text(cache, server_->Url("c")), "secret configuration");
        name = cache.GetHashFromUri(server_->Url("c"));
        // The raw bytes are searched, and the metadata needs this as much as the body because it
        // holds the address and the tag.
        EXPECT_EQ(test::ReadFile(cache.GetPath(name)).find("secret"), std::string::npos);
        EXPECT_EQ(test::ReadFile(cache.GetInfoPath(name)).find("etag-value"), std::string::npos);
        // Reading with the encrypted flag gives the text back, so the stored body is intact.
        EXPECT_EQ(Persist::ReadAllText(cache.GetPath(name), true), "secret configuration");
    }
    DownloadCache again("config", false, -1, true);
    auto* info = again.GetFileInfo(name);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->etag.value_or(""), "\"etag-value\"");
    bool done = false;
    // Takes an entry name, not an address, and uses what is stored.
    again.FetchCachedText(name, [&](std::optional<std::string> text) {
        EXPECT_EQ(text, "secret configuration");
        done = true;
    });
    EXPECT_TRUE(Pump([&] { return done; }));
}

TEST_F(DownloadCacheTest, CachedTextNeedsAWholeEntry)
{
    DownloadCache cache("cached", false, -1, false);
    // A value that no callback delivers, so an empty result shows that the callback really ran.
    std::optional<std::string> result = "unset";
    cache.FetchCachedText("absent", [&](std::optional<std::string> t) { result = t; });
    EXPECT_EQ(result, std::nullopt); // at once

    auto reply = Cacheable("0123456789");
    reply.contentType = "application/octet-stream";
    server_->Set("p", reply);
    // Four of the ten bytes are fetched, so the entry exists but is only partial.
    Bytes(cache, server_->Url("p"), 0, 3);
    result = "unset";
    cache.FetchCachedText(cache.GetHashFromUri(server_->Url("p")), [&](std::optional<std::string> t) { result = t; });
    // Handing out the four bytes would pass off a fragment as the whole document, so the answer is
    // empty, again without pumping.
    EXPECT_EQ(result, std::nullopt);
}

TEST_F(DownloadCacheTest, TextOfABinaryReplyIsDecoded)
{
    DownloadCache cache("decode", false, -1, false);
    auto reply = Cacheable("caf\xC3\xA9");
    // A binary type does not count as text on arrival, so the two UTF-8 bytes of the accented
    // letter have to survive the decoding.
    reply.contentType = "application/octet-stream";
    server_->Set("b", reply);
    EXPECT_EQ(Text(cache, server_->Url("b")), "caf\xC3\xA9");
}

TEST_F(DownloadCacheTest, ChunkedReplyRecordsTheLengthReceived)
{
    std::string body(10000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 13);
    test::WriteFile(folder_ / "www" / "blob.bin", body);
    LocalServer::Options options;
    options.root = folder_ / "www";
    options.testMode = true;
    LocalServer chunked(options);
    ASSERT_TRUE(chunked.Start());

    // The server dates its replies by the real clock.
    UtcClock::SetFixedNow(std::nullopt);
    DownloadCache cache("chunked", false, -1, false);
    const std::string uri = chunked.Url("_test/chunked/blob.bin");
    EXPECT_EQ(Bytes(cache, uri, 0, 0), body);
    auto* info = cache.GetFileInfo(uri, true);
    ASSERT_TRUE(info);
    // A chunked reply does not announce its size, so the length can come only from counting what
    // arrived.
    EXPECT_EQ(info->length, 10000);
    // A range of the stored whole body, from disk.
    EXPECT_EQ(Bytes(cache, uri, 9990, 0), body.substr(9990));
    EXPECT_EQ(chunked.RequestCount("/_test/chunked/blob.bin"), 1u);
}

TEST_F(DownloadCacheTest, CallerNamesStayInsideTheFolder)
{
    DownloadCache cache("PurchasePacks", false, -1, false);
    server_->Set("pack", Cacheable("pack document"));
    const std::string names[] = {"../../outside", "a/b", "..", ".hidden", "kv.pack.1", "with space"};
    for (const std::string& name : names) {
        bool done = false;
        std::optional<std::string> text;
        cache.FetchText(name, server_->Url("pack"), [&](std::optional<std::string> t) {
            text = t;
            done = true;
        });
        // The callback refers to variables of this pass, so it has to have run before the next one
        // begins.
        ASSERT_TRUE(Pump([&] { return done; }));
        EXPECT_EQ(text, "pack document") << name;
        auto* info = cache.GetFileInfo(name);
        ASSERT_TRUE(info) << name;
        auto path = std::filesystem::path(cache.GetPath(info->filename));
        // parent_path drops the trailing slash that cachePath ends with. Equality means the file
        // lies directly in the folder, not in a subfolder or above it.
        EXPECT_EQ(path.parent_path().string() + "/", cache.cachePath()) << name;
        EXPECT_TRUE(std::filesystem::exists(path)) << name;
    }
    EXPECT_EQ(DownloadCache::SafeEntryName("kv.pack.1"), "kv.pack.1");
    // The separator is escaped, so the name stays a single path component.
    EXPECT_EQ(DownloadCache::SafeEntryName("a/b"), "a%2Fb");
    // Escaping the first dot is enough: the name no longer means the parent folder and no longer
    // starts with a dot.
    EXPECT_EQ(DownloadCache::SafeEntryName(".."), "%2E.");
    // A name this long has no usable form, so the fetch below is refused at once, without pumping.
    EXPECT_EQ(DownloadCache::SafeEntryName(std::string(300, 'n')), "");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "outside.data"));

    bool refused = false;
    cache.FetchText(std::string(300, 'n'), server_->Url("pack"), [&](std::optional<std::string> t) {
        refused = !t;
    });
    EXPECT_TRUE(refused);
}

TEST_F(DownloadCacheTest, RemoveFileDeletesBothFiles)
{
    DownloadCache cache("rm", false, -1, false);
    server_->Set("d", Cacheable("gone"));
    Text(cache, server_->Url("d"));
    std::string name = cache.GetHashFromUri(server_->Url("d"));
    ASSERT_TRUE(std::filesystem::exists(cache.GetPath(name)));
    cache.RemoveFile(name);
    EXPECT_FALSE(std::filesystem::exists(cache.GetPath(name)));
    EXPECT_FALSE(std::filesystem::exists(cache.GetInfoPath(name)));
    EXPECT_EQ(cache.FileCount(), 0);
    // Removing an unknown entry has no effect and must not fail.
    cache.RemoveFile("no such entry");
}

TEST_F(DownloadCacheTest, PackagedResources)
{
    auto content = folder_ / "content";
    test::WriteFile(content / "Korvan/Docs/notes.txt", "packaged text");
    int width = 3, height = 2;
    // Four bytes for each of the 3 x 2 pixels. The sides differ so that a swapped width and height
    // would be noticed.
    std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4), 200);
    int pngSize = 0;
    unsigned char* png = stbi_write_png_to_mem(rgba.data(), width * 4, width, height, 4, &pngSize);
    ASSERT_TRUE(png);
    test::WriteFile(content / "Korvan/Pictures/dot.png", std::string(reinterpret_cast<char*>(png), static_cast<size_t>(pngSize)));
    // The encoder allocated the buffer, and the file already has its own copy of the bytes.
    STBIW_FREE(png);
    // The content root is static, so the old one is kept and put back at the end.
    auto previous = engine::Resources::ContentRoot();
    engine::Resources::SetContentRoot(content);

    DownloadCache cache("res", true, -1, false);
    // The address leaves out the extension of the packaged file.
    EXPECT_EQ(Text(cache, "res:Korvan/Docs/notes"), "packaged text");
    EXPECT_EQ(Text(cache, "res:Korvan/Docs/missing"), std::nullopt);
    // A document's "res:" address never reads outside the packaged resources.
    test::WriteFile(folder_ / "outside.txt", "outside");
    EXPECT_EQ(Text(cache, "res:../outside"), std::nullopt);
    EXPECT_EQ(Text(cache, "res:" + (folder_ / "outside").string()), std::nullopt);
    // Packaged text is read where it lies and never becomes an entry.
    EXPECT_EQ(cache.FileCount(), 0);

    std::shared_ptr<Sprite> sprite;
    bool done = false;
    cache.FetchSprite("res:Korvan/Pictures/dot", [&](std::shared_ptr<Sprite> s) {
        sprite = s;
        done = true;
    });
    ASSERT_TRUE(Pump([&] { return done; }));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture->width(), 3);
    EXPECT_EQ(sprite->texture->height(), 2);
    EXPECT_EQ(sprite->texture->wrapMode(), Texture2D::WrapMode::Clamp);

    done = false;
    cache.FetchSprite("res:Korvan/Pictures/none", [&](std::shared_ptr<Sprite> s) {
        sprite = s;
        done = true;
    });
    ASSERT_TRUE(Pump([&] { return done; }));
    // The variable still held the first picture before this fetch, so being empty shows that the
    // callback passed no sprite.
    EXPECT_FALSE(sprite);
    engine::Resources::SetContentRoot(previous);
}

TEST_F(DownloadCacheTest, SpritesByAddressShareTheirTexture)
{
    int width = 4, height = 4;
    std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4), 10);
    int pngSize = 0;
    unsigned char* png = stbi_write_png_to_mem(rgba.data(), width * 4, width, height, 4, &pngSize);
    // With no-store nothing is kept on disk, so the second fetch can avoid a request only through
    // the texture that the first sprite keeps alive.
    auto reply = Cacheable(std::string(reinterpret_cast<char*>(png), static_cast<size_t>(pngSize)), "no-store");
    STBIW_FREE(png);
    reply.contentType = "image/png";
    server_->Set("pic.png", reply);
    server_->Set("not-a-picture", Cacheable("text"));

    DownloadCache cache("images", false, 100, false);
    // The last one starts out set, so that the empty result for the undecodable reply can be told
    // from a callback that never ran.
    std::shared_ptr<Sprite> first, second, bad = std::make_shared<Sprite>();
    cache.FetchSprite(server_->Url("pic.png"), [&](std::shared_ptr<Sprite> s) { first = s; });
    ASSERT_TRUE(Pump([&] { return first != nullptr; }));
    cache.FetchSprite(server_->Url("pic.png"), [&](std::shared_ptr<Sprite> s) { second = s; });
    ASSERT_TRUE(second); // at once, from the live texture
    // The texture is shared, so both sprites show the same pixels after a single download.
    EXPECT_EQ(first->texture, second->texture);
    EXPECT_EQ(server_->Count("pic.png"), 1u);

    bool done = false;
    cache.FetchSprite(server_->Url("not-a-picture"), [&](std::shared_ptr<Sprite> s) {
        bad = s;
        done = true;
    });
    ASSERT_TRUE(Pump([&] { return done; }));
    EXPECT_FALSE(bad);
}

TEST_F(DownloadCacheTest, TheGamesCaches)
{
    struct Case {
        const char* name;
        bool temporary;
        int capacity;
        bool encrypted;
    };
    // These settings decide where existing files are looked for and how they are read: changing a
    // name, folder or encryption flag would lose sight of what is already stored. Only "config" is
    // encrypted.
    const Case cases[] = {
        {"config", false, -1, true},        {"translations", false, -1, false},      {"missions", false, -1, false},
        {"PurchasePacks", false, -1, false}, {"messages", false, -1, false},         {"images", false, 100, false},
        {"xpromo", true, -1, false},         {"LoadingScreenImages", true, 10, false}, {"replays", false, 10, false},
    };
    for (const Case& c : cases) {
        auto cache = DownloadCache::CreateNamed(c.name);
        ASSERT_TRUE(cache) << c.name;
        // A temporary cache lies in the system's cache folder, the others in the data folder.
        auto base = c.temporary ? engine::AppFolders::Cache() : engine::AppFolders::Data();
        EXPECT_EQ(cache->cachePath(), (base / c.name).string() + "/") << c.name;
        EXPECT_EQ(cache->capacity(), c.capacity) << c.name;
        EXPECT_EQ(cache->encrypted(), c.encrypted) << c.name;
    }
    EXPECT_FALSE(DownloadCache::CreateNamed("other"));
}

TEST_F(DownloadCacheTest, CompletionsOfADestroyedCacheAreDropped)
{
    server_->Set("late", Cacheable("late"));
    // Declared outside the block, so even a wrongly delivered callback would have a valid variable
    // to set.
    bool called = false;
    {
        DownloadCache cache("short-lived", false, -1, false);
        cache.FetchText(server_->Url("late"), [&](std::optional<std::string>) { called = true; });
    }
    // The condition never holds, so the pump uses up its whole limit and gives the reply time to
    // arrive after the cache is gone.
    Pump([] { return false; }, 20);
    EXPECT_FALSE(called);
}
