#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvan {

class ZindleHttp;

// A folder of downloadable content files described by the signed bundle
// list of the master configuration ("bundleRoot" + "android.json": "src"
// and "items" of "name", "src", "size", "md5", "crc"). Files are named by
// their MD5. A scan deletes damaged files and counts what is present; the
// missing files are downloaded, at most six at once, each kept only when
// its length and MD5 are the list's. A list item whose md5 is not 32
// lower-case hexadecimal digits, whose size is negative or beyond
// MAX_ITEM_SIZE, or whose source is not a plain relative path, is refused
// with the whole list. Main thread.
class BundleCache {
public:
    static constexpr int MAX_CONCURRENT_DOWNLOADS = 6;
    static constexpr const char* PLATFORM = "android";
    static constexpr int64_t MAX_ITEM_SIZE = int64_t{256} << 20;
    static constexpr size_t MAX_ITEMS = 4096;

    struct Item {
        std::string fullName;
        int32_t size = 0;
        std::string source;
        std::string md5;
        int32_t crc = 0;
        bool exists = false;
        bool downloading = false;
    };

    explicit BundleCache(std::string name);
    ~BundleCache();

    std::string cachePath;
    std::string sourceUri;
    std::vector<Item> items;
    std::map<std::string, size_t> itemLookup;
    int64_t neededSize = 0;
    int neededItems = 0;
    bool scanned = false;
    std::vector<std::string> unused;
    bool pauseDownload = false;

    // Reads a verified list; false (and no list) when it is refused.
    bool SetConfig(const std::string& content, const std::string& defaultSource);
    bool Exists() const;
    bool IsReady() const { return !items.empty() && neededItems == 0; }
    void Scan();
    void Clean();
    int64_t GetRemainingDownloadSize() const { return neededSize; }
    void DownloadAll(std::function<void(bool)> completion);
    void PauseDownload();
    std::string GetFilePath(size_t index) const;
    std::optional<std::string> GetFilePath(std::string_view name) const;
    std::optional<std::vector<uint8_t>> LoadDataSync(std::string_view name) const;
    // The files of a packaged pack (every item's bytes in list order).
    bool PopulateFromPackData(const std::vector<uint8_t>& pack) const;
    static std::string CalcMD5String(const std::vector<uint8_t>& bytes);
    static bool IsMd5Name(std::string_view text);
    size_t runningDownloads() const { return currentReq_.size(); }

private:
    void StartDownload(size_t from);
    void OnDownloaded(size_t index, ZindleHttp& http);
    void Tell(bool ok);

    std::vector<std::shared_ptr<ZindleHttp>> currentReq_;
    std::function<void(bool)> completionHandler_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace korvan
