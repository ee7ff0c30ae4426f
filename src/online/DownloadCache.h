#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Event.h"
#include "online/Sprite.h"
#include "online/UtcClock.h"
#include "online/ZindleHttp.h"

namespace korvan {

// A named on-disk HTTP cache. Each cache owns one folder (in the app's
// persistent files folder or in its cache folder) with one body file
// (".data") and one metadata file (".info") per entry. Fresh entries are
// served without the network; stale ones are revalidated with conditional
// requests (a 304 keeps the body); byte ranges are stored as partial
// entries; fetches of one entry running at once share one request; an
// optional entry limit evicts the least recently used; both files may be
// encrypted through the file layer. Addresses beginning "res:" name
// packaged resources and keep no entry.
//
// Entry names are plain file names in the folder: the lower-case hex MD5 of
// the address, or the caller's name with every character outside
// [A-Za-z0-9_.-] (and a leading ".") written as %XX, so no name from a
// document can reach outside the folder.
//
// Completions run on the main thread and deliver data or none, never an
// error. A cache must outlive nothing: completions still pending when it is
// destroyed are dropped.
class DownloadCache {
public:
    static constexpr const char* DATA_FILE_EXT = ".data";
    static constexpr const char* RESOURCE_URI_PROTOCOL = "res:";
    // Longest entry name kept (after escaping).
    static constexpr size_t MAX_NAME_LENGTH = 200;

    // One entry's metadata.
    struct CacheFileInfo {
        static constexpr const char* FILE_EXT = ".info";

        std::string filename;
        std::string uri;
        std::optional<std::string> responseUri;
        std::optional<std::string> contentType;
        UtcTime expiry = UtcClock::MinValue();
        // False: the entry never goes stale.
        bool bExpires = false;
        std::optional<std::string> etag;
        // The minimum date means none.
        UtcTime lastModified = UtcClock::MinValue();
        // First and last byte of a stored range; both 0 for the whole body.
        int32_t partialStart = 0;
        int32_t partialEnd = 0;
        // Total length of the resource; 0 when not given.
        int32_t length = 0;

        // The metadata file's JSON (members only when set).
        nlohmann::ordered_json ToJson() const;
        // Reads members in order, stopping at the first one that fails.
        void FromJson(const nlohmann::ordered_json& json);
        bool IsStale(UtcTime now) const { return bExpires && now >= expiry; }
        bool IsWhole() const { return partialStart == 0 && partialEnd == 0; }
        // Whether the stored body covers start..end (end 0 = the last byte).
        bool CanSatisfy(int32_t start, int32_t end) const;

    private:
        friend class DownloadCache;
        std::list<std::string>::iterator lruNode;
        bool inLru = false;
    };

    // (the exchange, or none; whether the stored body answers the request)
    using Completion = std::function<void(std::shared_ptr<ZindleHttp>, bool)>;
    using BytesCompletion = std::function<void(std::optional<std::vector<uint8_t>>)>;
    using TextCompletion = std::function<void(std::optional<std::string>)>;
    using SpriteCompletion = std::function<void(std::shared_ptr<Sprite>)>;

    struct PendingRequest {
        std::shared_ptr<ZindleHttp> http;
        std::vector<Completion> onCompletion;
    };

    // capacity: most entries kept, -1 (or 0) for no limit.
    DownloadCache(std::string name, bool useTemporaryCache, int capacity, bool encrypt);
    ~DownloadCache();
    DownloadCache(const DownloadCache&) = delete;
    DownloadCache& operator=(const DownloadCache&) = delete;

    const std::string& name() const { return name_; }
    // The folder, ending in "/".
    const std::string& cachePath() const { return cachePath_; }
    int capacity() const { return capacity_; }
    bool encrypted() const { return encrypted_; }

    int FileCount() const { return static_cast<int>(filesDict_.size()); }
    std::vector<std::string> FileNames() const;
    // cachePath + name + ".data".
    std::string GetPath(std::string_view name) const;
    std::string GetInfoPath(std::string_view name) const;
    // The entry of a name (or of the MD5 name of an address when getHash);
    // nullptr when none. The pointer stays valid until the entry is removed.
    CacheFileInfo* GetFileInfo(std::string_view name, bool getHash = false);
    static std::string GetHashFromUri(std::string_view uri);
    // The entry name a caller's name is stored under; empty when refused.
    static std::string SafeEntryName(std::string_view name);

    void SetFileUsed(CacheFileInfo& info);
    // The entry, moved to the most recently used end, or a new empty one
    // (followed by eviction); nullptr for a refused name.
    CacheFileInfo* SetFileUsed(std::string_view name);
    void RemoveFile(CacheFileInfo& info);
    void RemoveFile(std::string_view name);

    void CopyFrom(std::string_view name, const std::string& sourcePath);
    void CopyTo(std::string_view name, const std::string& destinationPath);

    // The core fetch of an entry; start/end 0 for the whole resource.
    void FetchToCache(std::string_view name, const std::string& uri, int32_t start, int32_t end, Completion onCompletion);

    void FetchBytes(const std::string& uri, BytesCompletion onCompletion);
    void FetchBytes(std::string_view name, const std::string& uri, BytesCompletion onCompletion);
    // Bytes start..end (inclusive; end 0 = to the end) of an entry; the MD5
    // name when name is none.
    void FetchBytes(std::optional<std::string_view> name, const std::string& uri, int32_t start, int32_t end,
                    BytesCompletion onCompletion);
    void FetchText(const std::string& uri, TextCompletion onCompletion);
    void FetchText(std::string_view name, const std::string& uri, TextCompletion onCompletion);
    // The stored text of a whole entry, without the network and without
    // touching freshness or recency; none at once when there is none.
    void FetchCachedText(std::string_view name, TextCompletion onCompletion);
    void FetchSprite(const std::string& uri, SpriteCompletion onCompletion);
    void FetchSprite(std::string_view name, const std::string& uri, SpriteCompletion onCompletion);

    // A PNG or JPG decoded into a new texture (mip maps unless a format is
    // asked for), as a sprite; nullptr when the bytes are not a picture.
    static std::shared_ptr<Sprite> LoadSprite(const std::vector<uint8_t>& bytes, bool withFormat = false);
    // Clamps the texture at its edges; a sprite over all of it, pivot bottom-left.
    static std::shared_ptr<Sprite> CreateSprite(std::shared_ptr<Texture2D> texture);

    // The body path of every entry removed.
    engine::Event<const std::string&> onRemoveFile;

    // Folder names of every cache the game makes.
    static constexpr const char* CONFIG = "config";
    static constexpr const char* TRANSLATIONS = "translations";
    static constexpr const char* MISSIONS = "missions";
    static constexpr const char* PURCHASE_PACKS = "PurchasePacks";
    static constexpr const char* MESSAGES = "messages";
    static constexpr const char* IMAGES = "images";
    static constexpr const char* XPROMO = "xpromo";
    static constexpr const char* LOADING_SCREEN_IMAGES = "LoadingScreenImages";
    static constexpr const char* REPLAYS = "replays";

    // One of the game's caches above with its folder, capacity and
    // encryption; nullptr for another name.
    static std::unique_ptr<DownloadCache> CreateNamed(std::string_view name);

private:
    // The same on names already made safe.
    CacheFileInfo* FindKey(const std::string& key);
    CacheFileInfo* UseKey(const std::string& key);
    void RemoveKey(const std::string& key);
    void FetchKey(const std::string& key, const std::string& uri, int32_t start, int32_t end, Completion onCompletion);

    void Open();
    void Evict();
    void WriteInfo(const CacheFileInfo& info);
    bool EnsureFolder();
    // Decides whether to keep a reply and records its metadata.
    bool StoreRules(const std::string& name, ZindleHttp& http);
    void OnResponse(const std::string& name, bool existed, bool couldSatisfy, std::shared_ptr<ZindleHttp> http);
    void FetchResource(const std::string& path, std::function<void(std::optional<std::vector<uint8_t>>)> done);
    static bool IsResourceUri(std::string_view uri);

    std::string name_;
    std::string cachePath_;
    int capacity_;
    bool encrypted_;
    std::map<std::string, CacheFileInfo, std::less<>> filesDict_;
    std::list<std::string> filesLru_;
    std::map<std::string, PendingRequest, std::less<>> pendingFetches_;
    std::map<std::string, std::weak_ptr<Texture2D>, std::less<>> textureCache_;
    // Completions check it, so none runs on a destroyed cache.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace korvan
