/*
 * Takes replays through the server's upload protocol and checks what the store keeps. A client
 * first announces length and MD5 digest and gets a plan with two addresses, then posts the file to
 * one, and finally posts that reply to the other to receive a link. Share runs all three steps,
 * while the tests of refusals call Plan and make the later requests themselves. The store is
 * reached over HTTP except for the final count.
 */
#include "server/ReplayStore.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "OnlineTestSupport.h"
#include "core/Base64Url.h"
#include "engine/base/Md5.h"
#include "server/LocalServer.h"

using namespace korvan;

namespace {

class ReplayStoreTest : public ::testing::Test {
protected:
    // Called by each test instead of SetUp, because the limits have to be known before the server
    // is created.
    void Start(ReplayStore::Limits limits = {})
    {
        folder_ = test::MakeTempFolder("replays");
        std::filesystem::create_directories(folder_ / "www");
        LocalServer::Options options;
        options.root = folder_ / "www";
        options.replayLimits = limits;
        server_ = std::make_unique<LocalServer>(options);
        ASSERT_TRUE(server_->Start());
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    }
    void TearDown() override
    {
        client_.reset();
        server_.reset();
        std::filesystem::remove_all(folder_);
    }
    // The init reply for a file.
    nlohmann::json Plan(const std::string& file, size_t length = 0)
    {
        // The digest is encoded from its raw bytes, not from hexadecimal text, in the URL form of
        // Base64 so that it can stand in a query unescaped.
        const auto digest = engine::Md5::Of(file);
        const std::string md5 = Base64Url::Encode(std::span<const uint8_t>(digest.data(), digest.size()));
        // A length of 0 means the file's true size; any other value is announced in its place.
        auto res = client_->Get("/replays/submit?length=" + std::to_string(length ? length : file.size()) + "&md5=" + md5);
        EXPECT_TRUE(res);
        // Parsing without exceptions turns a malformed reply into a value for which contains() is
        // false, so callers need no separate check.
        return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    }
    static std::string PathOf(const std::string& address)
    {
        // The search starts after the seven characters of the scheme, so its own slashes are not
        // mistaken for the start of the path.
        return address.substr(address.find('/', std::string("http://").size()));
    }
    // The three steps; the link, or none.
    std::optional<std::string> Share(const std::string& file)
    {
        nlohmann::json plan = Plan(file);
        if (!plan.contains("upload"))
            return std::nullopt;
        auto up = client_->Post(PathOf(plan["upload"]["uri"]), file, "application/binary");
        if (!up || up->status != 200)
            return std::nullopt;
        // The upload's reply is handed back unchanged as the confirmation.
        auto confirm = client_->Post(PathOf(plan["onUploaded"]), up->body, "application/json");
        if (!confirm)
            return std::nullopt;
        nlohmann::json reply = nlohmann::json::parse(confirm->body, nullptr, false);
        // A refusal also arrives as JSON but without "url", and counts as no link.
        if (!reply.contains("url"))
            return std::nullopt;
        return reply["url"].get<std::string>();
    }

    std::filesystem::path folder_;
    std::unique_ptr<LocalServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(ReplayStoreTest, AnUploadedReplayIsFetchedWholeAndByRange)
{
    Start();
    const std::string file = "HEADER" + std::string(500, 'x');
    std::optional<std::string> link = Share(file);
    ASSERT_TRUE(link);
    const std::string prefix = "wobbokorvan://replay/";
    ASSERT_EQ(link->rfind(prefix, 0), 0u) << *link;
    const std::string id = link->substr(prefix.size());
    auto whole = client_->Get("/replays/" + id);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, file);
    // Both ends are included, so 0-5 is six bytes, exactly the length of "HEADER".
    auto head = client_->Get("/replays/" + id, {{"Range", "bytes=0-5"}});
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 206);
    EXPECT_EQ(head->body, "HEADER");
    EXPECT_EQ(client_->Get("/replays/nosuchreplay")->status, 404);
}

TEST_F(ReplayStoreTest, UploadsOutsideTheLimitsOrUnlikeTheirAnnouncementAreRefused)
{
    ReplayStore::Limits limits;
    // Small limits, so that one request can exceed the size and a third replay can exceed the
    // count.
    limits.maxBytes = 1000;
    limits.maxReplays = 2;
    Start(limits);
    // Larger than the limit: refused at the plan.
    EXPECT_TRUE(Plan(std::string(1001, 'a')).contains("error"));
    // A body unlike the announced length or digest is not kept.
    nlohmann::json plan = Plan("abc");
    ASSERT_TRUE(plan.contains("upload"));
    // "abd" has the announced length of three, so it is the digest that gives it away.
    EXPECT_EQ(client_->Post(PathOf(plan["upload"]["uri"]), "abd", "application/binary")->status, 400);
    // The failed attempt used up the upload address: even the right body now gets 404, and a new
    // plan is needed.
    EXPECT_EQ(client_->Post(PathOf(plan["upload"]["uri"]), "abc", "application/binary")->status, 404);
    // A body larger than the server takes is refused before it is read.
    plan = Plan(std::string(500, 'a'));
    // 200,000 bytes against 500 announced and 1000 allowed; the status is 413, not the 400 of a
    // mismatch.
    auto big = client_->Post(PathOf(plan["upload"]["uri"]), std::string(200000, 'a'), "application/binary");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    // Confirming without an upload stores nothing.
    plan = Plan("def");
    // This plan was valid, but nothing was posted to its upload address.
    auto confirm = client_->Post(PathOf(plan["onUploaded"]), "{}", "application/json");
    EXPECT_TRUE(nlohmann::json::parse(confirm->body).contains("error"));
    // The store holds at most two.
    EXPECT_TRUE(Share("one"));
    EXPECT_TRUE(Share("two"));
    // A full store takes no third replay and drops no older one for it; the next check shows that
    // the plan is already refused.
    EXPECT_FALSE(Share("three"));
    EXPECT_TRUE(Plan("three").contains("error"));
    // Exactly two also shows that the refused and unconfirmed uploads above left nothing behind.
    EXPECT_EQ(server_->Replays().StoredCount(), 2u);
}

} // namespace
