#include "online/BundleCache.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "OnlineTestSupport.h"
#include "engine/base/Md5.h"
#include "server/LocalServer.h"

using namespace korvan;

namespace {

class BundleCacheTest : public test::OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        test::CreateGlobal();
        LocalServer::Options options;
        options.root = folder_ / "www";
        std::filesystem::create_directories(options.root);
        server_ = std::make_unique<LocalServer>(options);
        ASSERT_TRUE(server_->Start());
    }
    void TearDown() override
    {
        server_.reset();
        OnlineTest::TearDown();
    }
    nlohmann::json Item(const std::string& name, const std::string& body, std::optional<std::string> md5 = std::nullopt,
                        int64_t size = -1)
    {
        test::WriteFile(folder_ / "www" / "files" / name, body);
        return {{"name", name}, {"size", size >= 0 ? size : static_cast<int64_t>(body.size())},
                {"md5", md5.value_or(engine::Md5::Hex(body))}, {"crc", 0}};
    }
    std::string List(const std::vector<nlohmann::json>& items) const { return nlohmann::json{{"items", items}}.dump(); }
    std::optional<bool> Download(BundleCache& cache)
    {
        std::optional<bool> result;
        cache.DownloadAll([&](bool ok) { result = ok; });
        test::Pump([&] { return result.has_value(); });
        return result;
    }
    std::unique_ptr<LocalServer> server_;
};

TEST_F(BundleCacheTest, MissingFilesAreDownloadedAndDamagedOnesReplaced)
{
    BundleCache cache("bundles");
    ASSERT_TRUE(cache.SetConfig(List({Item("a.bin", "alpha"), Item("b.bin", "bravo!")}), server_->Url("files/")));
    EXPECT_EQ(cache.GetRemainingDownloadSize(), 11);
    // A damaged copy of b (wrong length) and a stray file.
    test::WriteFile(cache.cachePath + engine::Md5::Hex("bravo!"), "brav");
    test::WriteFile(cache.cachePath + "stray", "x");
    cache.Scan();
    EXPECT_EQ(cache.unused, std::vector<std::string>{"stray"});
    cache.Clean();
    EXPECT_EQ(Download(cache), true);
    EXPECT_TRUE(cache.IsReady());
    EXPECT_EQ(test::ReadFile(*cache.GetFilePath("b.bin")), "bravo!");
    EXPECT_FALSE(std::filesystem::exists(cache.cachePath + "stray"));
    // All present: told at once, nothing fetched.
    server_->ResetCounts();
    EXPECT_EQ(Download(cache), true);
    EXPECT_EQ(server_->TotalRequests(), 0u);
}

TEST_F(BundleCacheTest, ADownloadUnlikeItsListEntryIsDiscarded)
{
    BundleCache cache("bundles");
    // The server serves more bytes than the list declares, or other bytes.
    ASSERT_TRUE(cache.SetConfig(List({Item("big.bin", std::string(5000, 'z'), std::nullopt, 10)}), server_->Url("files/")));
    EXPECT_EQ(Download(cache), false);
    ASSERT_TRUE(cache.SetConfig(List({Item("c.bin", "charlie", std::string(32, '0'))}), server_->Url("files/")));
    EXPECT_EQ(Download(cache), false);
    EXPECT_FALSE(std::filesystem::exists(cache.cachePath + std::string(32, '0')));
}

TEST_F(BundleCacheTest, ListsNamingPathsOrImpossibleSizesAreRefused)
{
    BundleCache cache("bundles");
    const std::string base = server_->Url("files/");
    for (const nlohmann::json& item : {
             nlohmann::json{{"name", "a"}, {"size", 1}, {"md5", "../../../etc/passwd"}},
             nlohmann::json{{"name", "a"}, {"size", 1}, {"md5", std::string(32, 'A')}},
             nlohmann::json{{"name", "a"}, {"size", -1}, {"md5", std::string(32, 'a')}},
             nlohmann::json{{"name", "a"}, {"size", int64_t{1} << 40}, {"md5", std::string(32, 'a')}},
             nlohmann::json{{"name", "a"}, {"src", "../secret"}, {"size", 1}, {"md5", std::string(32, 'a')}},
         }) {
        EXPECT_FALSE(cache.SetConfig(List({item}), base)) << item.dump();
        EXPECT_TRUE(cache.items.empty());
    }
    EXPECT_FALSE(cache.SetConfig(nlohmann::json{{"src", "file:///"}, {"items", nlohmann::json::array()}}.dump(), base));
}

} // namespace
