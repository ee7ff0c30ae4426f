/*
 * Runs BundleCache against a LocalServer that serves files from the test's own folder. Item writes
 * a body to be served and returns its list entry, List wraps entries as JSON, and SetConfig
 * receives that text together with the server's base URL. The cache keeps a file under the MD5 hex
 * of its content, not under its name, so the tests plant damaged or stray files by writing
 * straight to such paths. Downloads and background tasks finish only while test::Pump runs, and
 * the server's request counts show what was really fetched.
 */
#include "online/BundleCache.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "OnlineTestSupport.h"
#include "engine/base/Md5.h"
#include "engine/io/AssetPack.h"
#include "engine/io/Resources.h"
#include "engine/scene/GameObject.h"
#include "server/LocalServer.h"

using namespace korvan;

namespace {

class BundleCacheTest : public test::OnlineTest {
protected:
    // The base set-up comes first because folder_ is used right after it. TearDown goes the other
    // way round, so the server is gone before the base class cleans up.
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
    // The body is served as given, while md5 and size can be overridden to make the entry disagree
    // with it. A negative size means the real length, so a negative size can't be listed through
    // this helper; the test of refused lists builds its entries by hand for that reason.
    nlohmann::json Item(const std::string& name, const std::string& body, std::optional<std::string> md5 = std::nullopt,
                        int64_t size = -1)
    {
        test::WriteFile(folder_ / "www" / "files" / name, body);
        return {{"name", name}, {"size", size >= 0 ? size : static_cast<int64_t>(body.size())},
                {"md5", md5.value_or(engine::Md5::Hex(body))}, {"crc", 0}};
    }
    std::string List(const std::vector<nlohmann::json>& items) const { return nlohmann::json{{"items", items}}.dump(); }
    // The result stays empty until the callback comes. A download that never reports therefore
    // equals neither true nor false, and both kinds of expectation fail on it.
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
    // Nothing is stored yet, so both sizes count: 5 for "alpha" and 6 for "bravo!".
    EXPECT_EQ(cache.GetRemainingDownloadSize(), 11);
    // A damaged copy of b (wrong length) and a stray file.
    test::WriteFile(cache.cachePath + engine::Md5::Hex("bravo!"), "brav");
    test::WriteFile(cache.cachePath + "stray", "x");
    cache.Scan();
    // The damaged copy of b is not listed here, because its file name still belongs to an item of
    // the list; only a name that no item has is unused.
    EXPECT_EQ(cache.unused, std::vector<std::string>{"stray"});
    cache.Clean();
    EXPECT_EQ(Download(cache), true);
    EXPECT_TRUE(cache.IsReady());
    // The right content shows that the 4-byte "brav" was not accepted as present just because a
    // file of that name existed.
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
    // The listed MD5 is the true one here, so the size alone is wrong: 10 bytes declared, 5000
    // served.
    EXPECT_EQ(Download(cache), false);
    // The reverse case: the size of 7 is right and only the hash differs from the served bytes.
    ASSERT_TRUE(cache.SetConfig(List({Item("c.bin", "charlie", std::string(32, '0'))}), server_->Url("files/")));
    EXPECT_EQ(Download(cache), false);
    // A kept file would carry the listed MD5 as its name, so this is the path where a wrongly
    // accepted download would show.
    EXPECT_FALSE(std::filesystem::exists(cache.cachePath + std::string(32, '0')));
}

TEST_F(BundleCacheTest, ListsNamingPathsOrImpossibleSizesAreRefused)
{
    BundleCache cache("bundles");
    const std::string base = server_->Url("files/");
    // Each entry breaks one rule. The MD5 becomes a file name in the cache folder, so it may not
    // hold a path, and upper-case digits are refused even at the right length of 32. Sizes of -1
    // and 2^40 bytes are out of range, and an item's src may not climb out with "..".
    for (const nlohmann::json& item : {
             nlohmann::json{{"name", "a"}, {"size", 1}, {"md5", "../../../etc/passwd"}},
             nlohmann::json{{"name", "a"}, {"size", 1}, {"md5", std::string(32, 'A')}},
             nlohmann::json{{"name", "a"}, {"size", -1}, {"md5", std::string(32, 'a')}},
             nlohmann::json{{"name", "a"}, {"size", int64_t{1} << 40}, {"md5", std::string(32, 'a')}},
             nlohmann::json{{"name", "a"}, {"src", "../secret"}, {"size", 1}, {"md5", std::string(32, 'a')}},
         }) {
        EXPECT_FALSE(cache.SetConfig(List({item}), base)) << item.dump();
        // A refused list leaves no items behind, so nothing from it can be downloaded later.
        EXPECT_TRUE(cache.items.empty());
    }
    // The src of the list as a whole is checked too, even when there are no items that would use
    // it.
    EXPECT_FALSE(cache.SetConfig(nlohmann::json{{"src", "file:///"}, {"items", nlohmann::json::array()}}.dump(), base));
}

// A pack fills the folder with the slices whose bytes are the list's; a
// slice made for another list is not taken, and the download brings it.
TEST_F(BundleCacheTest, APackFillsOnlyTheFilesWhoseBytesAreTheLists)
{
    BundleCache cache("bundles");
    ASSERT_TRUE(cache.SetConfig(List({Item("a.bin", "alpha"), Item("b.bin", "bravo!"), Item("c.bin", "charlie")}),
                                server_->Url("files/")));
    // The pack is the bodies end to end in list order, with no index of its own, so the listed
    // sizes 5, 6 and 7 cut it into "alpha", "BRAVO!" and "charlie". The middle slice has the right
    // length but another hash, which leaves two files written.
    const std::string pack = "alphaBRAVO!charlie";
    EXPECT_EQ(cache.PopulateFromPackData(std::vector<uint8_t>(pack.begin(), pack.end())), 2);
    cache.Scan();
    EXPECT_EQ(cache.neededItems, 1) << "only b is missing";
    // The foreign slice isn't stored under its own hash either, where it would only be a stray
    // file.
    EXPECT_FALSE(std::filesystem::exists(cache.cachePath + engine::Md5::Hex("BRAVO!")));
    server_->ResetCounts();
    EXPECT_EQ(Download(cache), true);
    EXPECT_EQ(server_->TotalRequests(), 1u);
    // A pack shorter than the list fills what it holds.
    BundleCache other("bundles-short");
    ASSERT_TRUE(other.SetConfig(List({Item("a.bin", "alpha"), Item("c.bin", "charlie")}), server_->Url("files/")));
    // After the 5 bytes of "alpha" one byte is left of the 7 that "charlie" needs, so only one
    // file is written. The separate cache folder keeps the files of the first cache out of this
    // count.
    EXPECT_EQ(other.PopulateFromPackData(std::vector<uint8_t>{'a', 'l', 'p', 'h', 'a', 'c'}), 1);
}

// The packaged pack is read and split in the background while frames go
// on; the scan afterwards finds its files.
TEST_F(BundleCacheTest, ThePackagedPackFillsTheCacheInTheBackground)
{
    // The shipped pack holds the sample list's one file.
    const auto packaged = engine::Resources::LoadBytes("Korvan/Bundles/android");
    ASSERT_TRUE(packaged && !packaged->empty());
    // The list entry is built from the packaged bytes themselves, so its size and MD5 match the
    // pack whatever the resource holds.
    const std::string hello(packaged->begin(), packaged->end());
    BundleCache cache("bundles");
    ASSERT_TRUE(cache.SetConfig(List({Item("hello.txt", hello)}), server_->Url("files/")));
    // The task reports through this shared counter, which is read only once the task is done. It
    // starts at 0, a value that neither expected outcome, 1 or -1, can be confused with.
    auto written = std::make_shared<std::atomic<int>>(0);
    engine::TaskHandle task = Global::instance()->StartTask(cache.PopulateFromResources("Korvan/Bundles/android", written));
    EXPECT_FALSE(task.IsDone()) << "it waits for the background work";
    ASSERT_TRUE(test::Pump([&] { return task.IsDone(); }));
    EXPECT_EQ(written->load(), 1);
    cache.Scan();
    EXPECT_TRUE(cache.IsReady());
    auto missing = std::make_shared<std::atomic<int>>(0);
    task = Global::instance()->StartTask(cache.PopulateFromResources("Korvan/Bundles/none", missing));
    ASSERT_TRUE(test::Pump([&] { return task.IsDone(); }));
    // A pack that doesn't exist is told apart from one that filled nothing: the counter becomes
    // -1.
    EXPECT_EQ(missing->load(), -1);
}

// Items named "android/<name>" open as packed asset containers, at once or
// in the background; a damaged or foreign file does not open.
TEST_F(BundleCacheTest, BundlesOpenAsAssetPacksAndDamagedOnesDoNot)
{
    // The second entry is empty on purpose: it must still count as a name and be found by
    // Contains.
    const std::vector<uint8_t> built = engine::AssetPack::Build({{"Korvan/Data/a", {'h', 'i'}}, {"Korvan/Data/b", {}}});
    const std::string body(built.begin(), built.end());
    BundleCache cache("bundles");
    ASSERT_TRUE(cache.SetConfig(List({Item("android/level1", body)}), server_->Url("files/")));
    cache.Scan();
    ASSERT_EQ(Download(cache), true);
    auto pack = cache.LoadBundleSync("level1");
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->ReadText("Korvan/Data/a"), "hi");
    EXPECT_EQ(pack->Names().size(), 2u);
    EXPECT_FALSE(pack->Read("Korvan/Data/c"));
    EXPECT_FALSE(cache.LoadBundleSync("level2")) << "not in the list";
    auto request = cache.LoadBundleAsync("level1");
    ASSERT_TRUE(test::Pump([&] { return request.isDone(); }));
    ASSERT_TRUE(request.result());
    EXPECT_TRUE(request.result()->Contains("Korvan/Data/b"));
    std::optional<std::vector<uint8_t>> data;
    bool told = false;
    // This call takes the full item name with its "android/" prefix and gives the raw bytes, where
    // the bundle calls take the short name and give an opened pack. The separate flag is needed
    // because an empty optional is a possible answer too.
    cache.LoadDataAsync("android/level1", [&](std::optional<std::vector<uint8_t>> bytes) {
        data = std::move(bytes);
        told = true;
    });
    ASSERT_TRUE(test::Pump([&] { return told; }));
    EXPECT_EQ(data, built);

    // Damaged files in the item's place.
    const std::string file = *cache.GetFilePath("android/level1");
    // Builds a container by hand: the 8 magic bytes, the length of the index as 4 bytes with the
    // lowest first (300 would be 2C 01 00 00), the JSON index, and then two data bytes, "xy".
    auto index = [](const std::string& json) {
        std::vector<uint8_t> out(engine::AssetPack::MAGIC, engine::AssetPack::MAGIC + 8);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(json.size() >> (8 * i)));
        out.insert(out.end(), json.begin(), json.end());
        out.insert(out.end(), {'x', 'y'});
        return std::string(out.begin(), out.end());
    };
    // In order: no magic bytes, a container cut off after 20 bytes, an entry that ends at 1 + 2 =
    // 3 when there are 2 data bytes, a name that climbs out of the folder, the same name twice
    // with valid ranges, and entries that are an object instead of an array.
    for (const std::string& damaged : {
             std::string("not a pack at all"),
             body.substr(0, 20),
             index(R"({"entries": [{"name": "Korvan/a", "offset": 1, "size": 2}]})"),
             index(R"({"entries": [{"name": "../../secret", "offset": 0, "size": 1}]})"),
             index(R"({"entries": [{"name": "Korvan/a", "offset": 0, "size": 1}, {"name": "Korvan/a", "offset": 1, "size": 1}]})"),
             index(R"({"entries": {"name": "Korvan/a"}})"),
         }) {
        // The list stays as it is and only the stored file changes. The same bundle opened earlier
        // in this test, so a refusal here also shows that the file is read again at each call.
        test::WriteFile(file, damaged);
        EXPECT_FALSE(cache.LoadBundleSync("level1")) << damaged.substr(0, 80);
    }
}

} // namespace
