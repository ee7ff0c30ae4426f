/*
 * Loads one signed JSON document, holds it for the whole process and answers from it, for example
 * whether this version must update or where a replay is sent. The asynchronous queries go through
 * GetCurrent, which hands on the held document, else the stored copy, else what Refresh downloads;
 * GetUserId first tries the id in memory and in the cache. Some queries then fetch a second
 * document through the same cache. The held document, the cache object and the user id are
 * file-level state without a lock, so calls belong on one thread. A callback may run before the
 * call that took it returns.
 */
#include "online/CloudConfig.h"
#include "engine/io/JsonLimits.h"

#include <nlohmann/json.hpp>

#include "core/Base64Url.h"
#include "online/ConfigStorage.h"
#include "online/ZindleKey.h"
#include "online/ZindleLocale.h"
#include "platform/ApplicationInfo.h"
#include "platform/DeviceIds.h"

namespace korvan {

namespace {

// Replaced as a whole and only by a document that passed its check. A caller that still holds the
// former pointer keeps reading the former document.
std::shared_ptr<CloudConfig> currentConfig;
std::unique_ptr<DownloadCache> cache;
// An empty text counts as absent: GetUserId then looks the id up again.
std::optional<std::string> userId;

// The search goes on behind the inserted value, so a value that contains the placeholder is not
// expanded again. Replacing "${x}" by "${x}" in "a${x}b" matches at 1, moves on to 5 and ends. The
// placeholder must not be empty, or the loop would never finish.
void ReplaceAll(std::string& text, std::string_view placeholder, std::string_view value)
{
    size_t at = 0;
    while ((at = text.find(placeholder, at)) != std::string::npos) {
        text.replace(at, placeholder.size(), value);
        at += value.size();
    }
}

bool Contains(const std::optional<std::string>& text, std::string_view part)
{
    return text && text->find(part) != std::string::npos;
}

// The elements of a JSON array as texts; none for anything else.
std::optional<std::vector<std::string>> TextList(const nlohmann::json& value)
{
    if (!value.is_array())
        return std::nullopt;
    std::vector<std::string> list;
    // Elements that are not strings are kept as their JSON text, so a version published as the
    // number 1.5 still compares equal to "1.5".
    for (const auto& element : value)
        list.push_back(element.is_string() ? element.get<std::string>() : element.dump());
    return list;
}

} // namespace

std::string CloudConfig::DEFAULT_MAIN_URI()
{
    return ConfigStorage::Resolve(ConfigStorage::MASTER_DOCUMENT);
}

DownloadCache& CloudConfig::configCache()
{
    if (!cache)
        cache = std::make_unique<DownloadCache>(DOWNLOAD_CACHE_NAME, false, -1, true);
    return *cache;
}

// On failure the fields stay unset and `valid` stays false, so a caller must test it before making
// the object current. The constructor itself never touches the held configuration.
CloudConfig::CloudConfig(const std::optional<std::string>& text)
{
    std::optional<std::string> content = ZindleKey::GetVerifiedString(text);
    if (!content)
        return;
    auto json = engine::JsonLimits::Parse(*content);
    if (!json.is_object())
        return;
    // Set before the members are read: an object with none of the known keys is still a valid
    // configuration, just one without addresses.
    valid = true;
    // A member of another type counts as absent; of two keys for one field
    // the second wins.
    auto read = [&](const char* key, std::optional<std::string>& field) {
        auto it = json.find(key);
        if (it != json.end() && it->is_string())
            field = it->get<std::string>();
    };
    read("uri", uri);
    read("updateRequired", updateRequiredUri);
    // The order of the two reads decides which key wins. When the second is missing or not a
    // string, the value of the first stays: "updateRequired": "a" with "updateRequired2": 5 gives
    // "a".
    read("updateRequired2", updateRequiredUri);
    read("bundleRoot", bundleRootUri);
    read("imageShareText", imageShareText);
    read("loadingScreenConfig", loadingScreenConfigUri);
    read("translationPatchConfig", translationPatchConfigUri);
    read("missionsConfig", missionsConfigUri);
    read("xpromoconfig", xpromoconfigUri);
    read("messagesFolder", messagesLocalFolderUri);
    read("messagesFolderGlobal", messagesGlobalFolderUri);
    read("replaySubmit", replaySubmitUri);
    read("replaySubmit2", replaySubmitUri);
    read("replayFetch", replayFetchUri);
    read("replayFetch2", replayFetchUri);
    read("getUserId", userIdUri);
    read("packsList", packsListUri);
    // Taken after both keys of each template were read, so the flags describe the template that
    // won. They spare the static address getters a user id lookup when the template has no place
    // for one.
    replaySubmitRequiresUserId = Contains(replaySubmitUri, "${user_id}");
    replayFetchRequiresUserId = Contains(replayFetchUri, "${user_id}");
    // Without a cache entry the expiry stays at its minimum, so the configuration counts as
    // expired and the next GetCurrent refreshes it.
    if (auto* info = configCache().GetFileInfo(MASTER_CACHEFILE_NAME))
        expiry = info->expiry;
}

std::shared_ptr<CloudConfig> CloudConfig::current()
{
    return currentConfig;
}

bool CloudConfig::HasExpired()
{
    return !currentConfig || UtcClock::Now() >= currentConfig->expiry;
}

// An empty callback is allowed and merely loads the configuration. With a fresh one held, the
// callback runs inside this call; otherwise it is handed on to the cache request or to Refresh.
void CloudConfig::GetCurrent(ConfigCallback callback)
{
    configCache();
    if (currentConfig) {
        // If the refresh brings nothing valid, the callback still receives the expired
        // configuration, because Refresh leaves it in place.
        if (HasExpired())
            Refresh(std::move(callback));
        else if (callback)
            callback(currentConfig);
        return;
    }
    configCache().FetchCachedText(MASTER_CACHEFILE_NAME, [callback](std::optional<std::string> text) {
        if (text) {
            auto config = std::make_shared<CloudConfig>(text);
            if (config->valid) {
                // Must come before the expiry test: HasExpired and Refresh both read the held
                // configuration, and Refresh takes its address from it. It also leaves the stored
                // copy in force should the download fail.
                currentConfig = config;
                // An expired stored copy is refreshed at once.
                if (HasExpired())
                    Refresh(callback);
                else if (callback)
                    callback(currentConfig);
                return;
            }
        }
        // Reached when nothing is stored or the stored text fails its check.
        Refresh(callback);
    });
}

// Does not look at the expiry itself; callers decide when a refresh is due.
void CloudConfig::Refresh(ConfigCallback callback)
{
    // A held document can move its successor elsewhere by naming a "uri". An empty one counts as
    // absent and leads back to the default address.
    std::string address = currentConfig && currentConfig->uri && !currentConfig->uri->empty() ? *currentConfig->uri
                                                                                             : DEFAULT_MAIN_URI();
    if (address.empty()) {
        // Offline: nothing to fetch from.
        if (callback)
            callback(currentConfig);
        return;
    }
    configCache().FetchText(MASTER_CACHEFILE_NAME, address, [callback](std::optional<std::string> text) {
        if (text) {
            auto config = std::make_shared<CloudConfig>(text);
            // A missing or invalid download changes nothing, so the callback gets the former
            // configuration, and null only when there was none.
            if (config->valid)
                currentConfig = config;
        }
        if (callback)
            callback(currentConfig);
    });
}

// Entries are compared as whole texts, without ranges or prefixes: "1.2" does not match version
// "1.2.0". A missing list contains nothing.
bool CloudConfig::ListContainsOurVersion(const std::optional<std::vector<std::string>>& list)
{
    if (!list)
        return false;
    const std::string version = platform::ApplicationInfo::Version();
    const std::string withPlatform = platform::ApplicationInfo::PlatformName() + " " + version;
    for (const std::string& entry : *list) {
        if (entry == version || entry == withPlatform)
            return true;
    }
    return false;
}

// Accepts a boolean (true demands an update), an array of current versions, or an object with two
// lists. With "current": ["2.0"] and "blacklisted": ["1.0"], version 2.0 is Valid, 1.0 is
// Blacklisted and 1.5 is UpdateRequired.
CloudConfig::VersionCheckResult CloudConfig::EvaluateVersionGate(const std::optional<std::string>& text)
{
    // A failed download must not lock players out, so no text means Valid.
    if (!text)
        return VersionCheckResult::Valid;
    auto json = engine::JsonLimits::Parse(*text);
    if (json.is_boolean())
        return json.get<bool>() ? VersionCheckResult::UpdateRequired : VersionCheckResult::Valid;
    if (json.is_array())
        return ListContainsOurVersion(TextList(json)) ? VersionCheckResult::Valid : VersionCheckResult::UpdateRequired;
    if (json.is_object()) {
        std::optional<std::vector<std::string>> current, blacklisted;
        // A list that is present but not an array makes the whole answer Valid, while an absent
        // one just stays unset and the evaluation goes on.
        if (auto it = json.find("current"); it != json.end()) {
            current = TextList(*it);
            if (!current)
                return VersionCheckResult::Valid;
        }
        if (auto it = json.find("blacklisted"); it != json.end()) {
            blacklisted = TextList(*it);
            if (!blacklisted)
                return VersionCheckResult::Valid;
        }
        // Tested first, so a version named in both lists is Blacklisted.
        if (ListContainsOurVersion(blacklisted))
            return VersionCheckResult::Blacklisted;
        // An unset "current" list names no version, so the answer is then UpdateRequired.
        return ListContainsOurVersion(current) ? VersionCheckResult::Valid : VersionCheckResult::UpdateRequired;
    }
    return VersionCheckResult::Valid;
}

void CloudConfig::CheckUpdateRequired(std::function<void(VersionCheckResult)> callback)
{
    GetCurrent([callback](std::shared_ptr<CloudConfig> config) {
        if (!config || !config->updateRequiredUri || config->updateRequiredUri->empty()) {
            if (callback)
                callback(VersionCheckResult::Valid);
            return;
        }
        // The field holds either the literal text "true", which demands the update from everyone
        // without a second download, or the address of a gate document.
        if (*config->updateRequiredUri == "true") {
            if (callback)
                callback(VersionCheckResult::UpdateRequired);
            return;
        }
        configCache().FetchText(UPDATE_CACHEFILE_NAME, *config->updateRequiredUri,
                                [callback](std::optional<std::string> text) {
                                    if (callback)
                                        callback(EvaluateVersionGate(text));
                                });
    });
}

// Looks in memory, then in the stored cache entry, and only then asks the server, whose address
// comes from the configuration.
void CloudConfig::GetUserId(TextCallback callback)
{
    if (userId && !userId->empty()) {
        if (callback)
            callback(userId);
        return;
    }
    configCache().FetchCachedText(USER_CACHEFILE_NAME, [callback](std::optional<std::string> stored) {
        if (stored) {
            userId = stored;
            if (callback)
                callback(userId);
            return;
        }
        GetCurrent([callback](std::shared_ptr<CloudConfig> config) {
            if (!config || !config->userIdUri || config->userIdUri->empty()) {
                if (callback)
                    callback(std::nullopt);
                return;
            }
            std::string address = *config->userIdUri;
            // Both values are escaped so that they cannot break the address. Escaping also turns
            // "$" into "%24", so the second replacement cannot match inside the device id.
            ReplaceAll(address, "${device_id}", EscapeDataString(platform::DeviceIds::DeviceUniqueIdentifier()));
            ReplaceAll(address, "${country_code}", EscapeDataString(ZindleLocale::GetCountryCode()));
            configCache().FetchText(USER_CACHEFILE_NAME, address, [callback](std::optional<std::string> text) {
                // A failed fetch stores no id, so the next call starts the lookup again.
                userId = text;
                if (callback)
                    callback(userId);
            });
        });
    });
}

// A missing user fills its placeholder with empty text. The digest needs no further escaping, as
// Base64Url uses an alphabet meant for addresses. A template "up?n=${length}" with length 1500
// becomes "up?n=1500".
std::optional<std::string> CloudConfig::GetReplaySubmitUri(const std::optional<std::string>& user, int64_t length,
                                                           const std::array<uint8_t, 16>& md5) const
{
    if (!replaySubmitUri)
        return std::nullopt;
    std::string address = *replaySubmitUri;
    ReplaceAll(address, "${user_id}", user.value_or(std::string()));
    ReplaceAll(address, "${length}", std::to_string(length));
    ReplaceAll(address, "${md5}", Base64Url::Encode(md5));
    return address;
}

std::optional<std::string> CloudConfig::GetReplayFetchUri(const std::optional<std::string>& user,
                                                          std::string_view replayId) const
{
    if (!replayFetchUri)
        return std::nullopt;
    std::string address = *replayFetchUri;
    ReplaceAll(address, "${user_id}", user.value_or(std::string()));
    // The id comes from the caller and may hold reserved characters: "a/b" goes in as "a%2Fb" and
    // stays one path segment.
    ReplaceAll(address, "${replay_id}", EscapeDataString(replayId));
    return address;
}

void CloudConfig::GetReplaySubmitUri(int64_t length, const std::array<uint8_t, 16>& md5, TextCallback callback)
{
    GetCurrent([length, md5, callback](std::shared_ptr<CloudConfig> config) {
        if (!config) {
            if (callback)
                callback(std::nullopt);
            return;
        }
        if (!config->replaySubmitRequiresUserId) {
            if (callback)
                callback(config->GetReplaySubmitUri(std::nullopt, length, md5));
            return;
        }
        // Holding on to config keeps the template that was examined above, even if a refresh
        // replaces the current configuration while the user id is being fetched.
        GetUserId([config, length, md5, callback](std::optional<std::string> user) {
            if (callback)
                callback(config->GetReplaySubmitUri(user, length, md5));
        });
    });
}

// The id is taken as an owned string because the callbacks may run after the caller's text is
// gone.
void CloudConfig::GetReplayFetchUri(std::string replayId, TextCallback callback)
{
    GetCurrent([replayId, callback](std::shared_ptr<CloudConfig> config) {
        if (!config) {
            if (callback)
                callback(std::nullopt);
            return;
        }
        if (!config->replayFetchRequiresUserId) {
            if (callback)
                callback(config->GetReplayFetchUri(std::nullopt, replayId));
            return;
        }
        GetUserId([config, replayId, callback](std::optional<std::string> user) {
            if (callback)
                callback(config->GetReplayFetchUri(user, replayId));
        });
    });
}

// Answers at once from what is held: it starts no load, ignores the expiry and gives none until a
// configuration has arrived.
std::optional<std::string> CloudConfig::GetImageShareText()
{
    return currentConfig ? currentConfig->imageShareText : std::nullopt;
}

// Three outcomes: both values none without a bundle root, the root alone when the list is missing
// or fails its check, or both. Callers must test the second value on its own.
void CloudConfig::GetBundleConfig(std::function<void(std::optional<std::string>, std::optional<std::string>)> callback)
{
    GetCurrent([callback](std::shared_ptr<CloudConfig> config) {
        if (!config || !config->bundleRootUri || config->bundleRootUri->empty()) {
            if (callback)
                callback(std::nullopt, std::nullopt);
            return;
        }
        std::string root = *config->bundleRootUri;
        // No separator is added, so the published root has to end in one: "bundles/" gives
        // "bundles/android.json".
        configCache().FetchText(BUNDLE_CACHEFILE_NAME, root + PLATFORM + ".json",
                                [root, callback](std::optional<std::string> text) {
                                    if (callback)
                                        callback(root, ZindleKey::GetVerifiedString(text));
                                });
    });
}

// Works on bytes, so a character of several UTF-8 bytes gives several groups: "é" is C3 A9 and
// becomes "%C3%A9".
std::string CloudConfig::EscapeDataString(std::string_view text)
{
    std::string out;
    // Room for "%", two digits and the terminating zero.
    char hex[4];
    for (char ch : text) {
        // Without the cast a byte above 0x7F could be negative and would be printed with its sign
        // extended.
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_'
            || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

void CloudConfig::ResetForTesting()
{
    currentConfig.reset();
    cache.reset();
    userId.reset();
}

} // namespace korvan
