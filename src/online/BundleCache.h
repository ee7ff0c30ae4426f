#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Global.h"
#include "engine/scene/AsyncOperation.h"
#include "engine/scene/Task.h"

namespace engine {
class AssetPack;
}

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
// with the whole list. The folder can also be filled from one packaged pack
// file (every item's bytes in list order, no header); a slice whose MD5 is
// not its item's is not written, so a pack made for another list never
// passes for it. Items named "android/<name>" are the engine's packed asset
// containers (engine::AssetPack). Main thread, but for the pool-thread
// work named below.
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
    // The packed asset container of the item "android/<name>": null when
    // the list has no such item, its file is missing or is not a pack.
    std::shared_ptr<const engine::AssetPack> LoadBundleSync(std::string_view name) const;
    // The same opened on a pool thread; the result arrives on the main thread.
    engine::AsyncResult<std::shared_ptr<const engine::AssetPack>> LoadBundleAsync(std::string_view name) const;
    // The item file's bytes read on a pool thread, handed to the callable on
    // the main thread (none when missing).
    void LoadDataAsync(std::string_view name, std::function<void(std::optional<std::vector<uint8_t>>)> done) const;
    // Writes every item's slice of a pack that matches its MD5 into the
    // folder; the number of files written, or -1 when the folder cannot be
    // written. Items are not marked present: a scan does that.
    int PopulateFromPackData(const std::vector<uint8_t>& pack) const;
    // The same on a pool thread: the handle is released when it ends (the
    // count goes to `written` when given).
    Global::Waiter PopulateFromPackDataAsync(std::vector<uint8_t> pack,
                                             std::shared_ptr<std::atomic<int>> written = nullptr) const;
    // Loads the packaged raw resource in the background, splits it on a
    // pool thread and waits, a check per frame, for the split to end.
    // Returns the number of files written (-1: no such resource or failure)
    // through `written` when given.
    engine::Task PopulateFromResources(std::string packResourcePath, std::shared_ptr<std::atomic<int>> written = nullptr);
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
