#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/DownloadCache.h"
#include "online/UtcClock.h"

namespace korvan {

// The master remote configuration: one signed JSON document that names
// every other remote document, the version gate, the address templates of
// replay sharing and of the user id, and the text shared with photos. It is
// fetched through the encrypted cache "config", checked as signed text and
// held as `current` for the process, refreshed when the stored copy's
// freshness runs out. All callbacks run on the main thread.
class CloudConfig {
public:
    enum class VersionCheckResult : int32_t { Valid = 0, Blacklisted = 1, UpdateRequired = 2 };

    static constexpr const char* DOWNLOAD_CACHE_NAME = "config";
    static constexpr const char* MASTER_CACHEFILE_NAME = "master";
    static constexpr const char* UPDATE_CACHEFILE_NAME = "update";
    static constexpr const char* BUNDLE_CACHEFILE_NAME = "bundleList";
    static constexpr const char* USER_CACHEFILE_NAME = "user_id";
    static constexpr const char* PLATFORM = "android";

    // The default address of the master document on the configuration
    // storage; empty while the game is offline.
    static std::string DEFAULT_MAIN_URI();

    using ConfigCallback = std::function<void(std::shared_ptr<CloudConfig>)>;
    using TextCallback = std::function<void(std::optional<std::string>)>;

    // Checks and reads a master document; `valid` tells the outcome.
    explicit CloudConfig(const std::optional<std::string>& text);

    bool valid = false;
    std::optional<std::string> uri;
    std::optional<std::string> updateRequiredUri;
    std::optional<std::string> bundleRootUri;
    std::optional<std::string> imageShareText;
    std::optional<std::string> loadingScreenConfigUri;
    std::optional<std::string> translationPatchConfigUri;
    std::optional<std::string> missionsConfigUri;
    std::optional<std::string> xpromoconfigUri;
    std::optional<std::string> messagesLocalFolderUri;
    std::optional<std::string> messagesGlobalFolderUri;
    std::optional<std::string> replaySubmitUri;
    std::optional<std::string> replayFetchUri;
    std::optional<std::string> userIdUri;
    // The list of signed purchase pack documents (a JSON array of their addresses).
    std::optional<std::string> packsListUri;
    bool replaySubmitRequiresUserId = false;
    bool replayFetchRequiresUserId = false;
    // The stored "master" entry's expiry when the document was read.
    UtcTime expiry = UtcClock::MinValue();

    // The configuration in force, loaded or refreshed first when needed;
    // none when no valid document could be had.
    static void GetCurrent(ConfigCallback callback);
    // Fetches the master document and delivers `current`.
    static void Refresh(ConfigCallback callback);
    // Now is at or past current's expiry (true without a configuration).
    static bool HasExpired();
    static std::shared_ptr<CloudConfig> current();

    static void CheckUpdateRequired(std::function<void(VersionCheckResult)> callback);
    // The list names this version: the version text itself, or the platform
    // name, a blank and the version text.
    static bool ListContainsOurVersion(const std::optional<std::vector<std::string>>& list);
    // The version gate document's answer (Valid for anything it cannot read).
    static VersionCheckResult EvaluateVersionGate(const std::optional<std::string>& text);

    static void GetUserId(TextCallback callback);

    // Filled upload-init address; none without a template.
    std::optional<std::string> GetReplaySubmitUri(const std::optional<std::string>& userId, int64_t length,
                                                  const std::array<uint8_t, 16>& md5) const;
    static void GetReplaySubmitUri(int64_t length, const std::array<uint8_t, 16>& md5, TextCallback callback);
    // Filled download address; none without a template.
    std::optional<std::string> GetReplayFetchUri(const std::optional<std::string>& userId, std::string_view replayId) const;
    static void GetReplayFetchUri(std::string replayId, TextCallback callback);

    static std::optional<std::string> GetImageShareText();
    // (bundle root, verified list text)
    static void GetBundleConfig(std::function<void(std::optional<std::string>, std::optional<std::string>)> callback);

    // The cache "config": persistent, unbounded, encrypted; made on first use.
    static DownloadCache& configCache();
    // Every character outside the unreserved set written as %XX.
    static std::string EscapeDataString(std::string_view text);

    // Forgets current, the user id and the cache object (tests).
    static void ResetForTesting();
};

} // namespace korvan
