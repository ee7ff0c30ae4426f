/*
 * Runs a LocalServer on a temporary folder and checks its replies through a real HTTP client. The
 * fixture writes the documents first, then starts the server and connects the client to the port
 * it reports. The tests cover cache headers, conditional and range requests, paths that must give
 * 404, and the /_test/ routes that testMode turns on. The last test leaves the fixture's server
 * aside and starts the separate executable on the same folder.
 */
#include "server/LocalServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "OnlineTestSupport.h"

using namespace korvan;

namespace {

// Derives from the plain gtest class, since neither the server nor the client needs the engine
// that OnlineTest sets up.
class LocalServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = test::MakeTempFolder("server");
        test::WriteFile(folder_ / "www" / "doc.json", "{\"a\":1}");
        // A file named after a document plus ".headers" sets reply headers for that document; this
        // one replaces the default Cache-Control.
        test::WriteFile(folder_ / "www" / "doc.json.headers", R"({"Cache-Control": "public, immutable"})");
        test::WriteFile(folder_ / "www" / "plain.txt", "0123456789");
        // A null value removes the header altogether instead of sending an empty one.
        test::WriteFile(folder_ / "www" / "bare.txt.headers", R"({"Cache-Control": null})");
        test::WriteFile(folder_ / "www" / "bare.txt", "bare");
        // Lies beside www, one level above the published root, as the target for the paths that
        // try to climb out.
        test::WriteFile(folder_ / "secret.txt", "secret");
        LocalServer::Options options;
        options.root = folder_ / "www";
        options.testMode = true;
        options.maxAge = 30;
        server_ = std::make_unique<LocalServer>(options);
        ASSERT_TRUE(server_->Start());
        // The port is asked for only after Start has succeeded.
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    }
    void TearDown() override
    {
        // The client goes before the server it talks to, and the folder goes last because the
        // server publishes from it.
        client_.reset();
        server_.reset();
        std::filesystem::remove_all(folder_);
    }
    std::filesystem::path folder_;
    std::unique_ptr<LocalServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

} // namespace

TEST_F(LocalServerTest, ServesDocumentsWithCacheHeaders)
{
    auto res = client_->Get("/plain.txt");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "0123456789");
    // The 30 comes from options.maxAge, as plain.txt has no headers file of its own.
    EXPECT_EQ(res->get_header_value("Cache-Control"), "public, max-age=30");
    EXPECT_FALSE(res->get_header_value("ETag").empty());
    EXPECT_FALSE(res->get_header_value("Last-Modified").empty());
    EXPECT_FALSE(res->get_header_value("Date").empty());
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");

    auto doc = client_->Get("/doc.json");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->get_header_value("Cache-Control"), "public, immutable");
    EXPECT_EQ(doc->get_header_value("Content-Type"), "application/json");
    auto bare = client_->Get("/bare.txt");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->has_header("Cache-Control"));
}

TEST_F(LocalServerTest, ConditionalRequestsAndRanges)
{
    auto first = client_->Get("/plain.txt");
    ASSERT_TRUE(first);
    std::string etag = first->get_header_value("ETag");
    // The validators are taken from the first reply, so the test does not depend on how the server
    // forms them.
    auto notModified = client_->Get("/plain.txt", {{"If-None-Match", etag}});
    ASSERT_TRUE(notModified);
    EXPECT_EQ(notModified->status, 304);
    auto since = client_->Get("/plain.txt", {{"If-Modified-Since", first->get_header_value("Last-Modified")}});
    ASSERT_TRUE(since);
    EXPECT_EQ(since->status, 304);

    struct Case {
        const char* range;
        int status;
        const char* body;
        const char* contentRange;
    };
    // Both ends of a range count, so 2-4 is three bytes. An open end runs to byte 9, -2 means the
    // last two bytes, and an end of 100 is cut to 9. A start past the ten bytes gives 416 with the
    // size alone. Two ranges at once are answered with the whole document, status 200 and no
    // Content-Range.
    for (Case c : {Case{"bytes=2-4", 206, "234", "bytes 2-4/10"}, Case{"bytes=7-", 206, "789", "bytes 7-9/10"},
                   Case{"bytes=-2", 206, "89", "bytes 8-9/10"}, Case{"bytes=5-100", 206, "56789", "bytes 5-9/10"},
                   Case{"bytes=20-30", 416, "", "bytes */10"}, Case{"bytes=0-1,3-4", 200, "0123456789", ""}}) {
        auto res = client_->Get("/plain.txt", {{"Range", c.range}});
        ASSERT_TRUE(res) << c.range;
        EXPECT_EQ(res->status, c.status) << c.range;
        EXPECT_EQ(res->body, c.body) << c.range;
        EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange) << c.range;
    }
}

TEST_F(LocalServerTest, NothingOutsideTheFolderIsServed)
{
    // In turn: climbing out plainly, climbing out percent-encoded, a headers file that exists but
    // is not a document, a missing name, and the folder itself.
    for (const char* path : {"/../secret.txt", "/%2E%2E/secret.txt", "/doc.json.headers", "/missing", "/"}) {
        auto res = client_->Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
        EXPECT_EQ(res->body.find("secret"), std::string::npos) << path;
    }
}

TEST_F(LocalServerTest, TestModeRoutes)
{
    auto status = client_->Get("/_test/status/418");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 418);
    // The client does not follow redirects by default, so the 302 itself can be seen. The number
    // in the path is the hops left: 2 leads to 1.
    auto redirect = client_->Get("/_test/redirect/2/plain.txt");
    ASSERT_TRUE(redirect);
    EXPECT_EQ(redirect->status, 302);
    EXPECT_EQ(redirect->get_header_value("Location"), "/_test/redirect/1/plain.txt");
    auto chunked = client_->Get("/_test/chunked/plain.txt");
    ASSERT_TRUE(chunked);
    // The client joins the chunks again, so the header check is what shows that the reply was
    // chunked.
    EXPECT_EQ(chunked->body, "0123456789");
    EXPECT_EQ(chunked->get_header_value("Transfer-Encoding"), "chunked");
    auto delayed = client_->Get("/_test/delay/1/doc.json");
    ASSERT_TRUE(delayed);
    EXPECT_EQ(delayed->body, "{\"a\":1}");
    EXPECT_EQ(server_->RequestCount("/_test/status/418"), 1u);
}

// The tool itself: publishes a folder until it is stopped.
TEST_F(LocalServerTest, ServerExecutable)
{
    std::filesystem::path tool = std::filesystem::path(KORVAN_BINARY_DIR) / "tools" / "korvan_server";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << "korvan_server is not built";
    int port = test::ClosedPort();
    // The shell puts the tool in the background and writes its process id to a file. The command's
    // status is that of echo, so a zero does not yet mean that the server is up.
    std::string command = tool.string() + " --root " + (folder_ / "www").string() + " --port " + std::to_string(port)
        + " --quiet > /dev/null 2>&1 & echo $! > " + (folder_ / "pid").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    httplib::Client client("127.0.0.1", port);
    std::string body;
    // Asks until the tool answers, sleeping at most 200 × 25 ms, five seconds in all.
    for (int i = 0; i < 200 && body.empty(); ++i) {
        if (auto res = client.Get("/plain.txt"))
            body = res->body;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::string pid = test::ReadFile(folder_ / "pid");
    // Stops the tool before the body is checked, so a failed check does not leave it running.
    std::system(("kill " + pid).c_str());
    EXPECT_EQ(body, "0123456789");
}
