/*
 * Keeps downloaded bodies as files in one folder, each with an info file beside it for its
 * address, validators, expiry and byte range. Downloads of bytes, text and sprites turn a name or
 * address into a file-name key and meet in FetchKey, which answers from the stored copy or sends a
 * request. OnResponse lets StoreRules judge the reply's headers before the body is written, then
 * runs the waiting completions. The entry table and the usage list must change together, since an
 * entry holds its own list position. Callbacks that come back later test alive_ before they touch
 * the cache.
 */
#include "online/DownloadCache.h"
#include "engine/io/JsonLimits.h"

#include "engine/base/Md5.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <sys/stat.h>


#include "engine/base/Log.h"
#include "engine/render/ImageDecoder.h"

#include "core/Persist.h"
#include "engine/io/AppFolders.h"
#include "engine/io/Resources.h"
#include "online/MainThreadHandOff.h"

namespace korvan {

namespace fs = std::filesystem;

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can give for bytes above 127.
std::string ToLower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return std::string(s);
}

// Takes decimal digits only: a sign, a blank or an empty text fails, and out is written only on
// success. With max 255, "300" goes 3, 30, 300 and fails at the last digit.
bool ParseUnsigned(std::string_view s, uint64_t max, uint64_t& out)
{
    if (s.empty() || s.size() > 20)
        return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        // Testing the limit after each digit keeps v from wrapping around, as long as max is far
        // below the 64-bit range; the callers pass 32-bit limits.
        if (v > max)
            return false;
    }
    out = v;
    return true;
}

// A plain cast would turn a value outside the range into an unrelated one, so it is pinned to the
// nearest limit first: 3000000000 becomes 2147483647.
int32_t ClampToInt32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// "bytes first-last/total" (total "*" counts as 0).
bool ParseContentRange(std::string_view header, int64_t& first, int64_t& last, int64_t& total)
{
    if (!header.starts_with("bytes "))
        return false;
    header.remove_prefix(6);
    size_t dash = header.find('-');
    size_t slash = header.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
        return false;
    uint64_t a = 0, b = 0, t = 0;
    if (!ParseUnsigned(header.substr(0, dash), INT32_MAX, a) || !ParseUnsigned(header.substr(dash + 1, slash - dash - 1), INT32_MAX, b))
        return false;
    std::string_view totalText = header.substr(slash + 1);
    if (totalText == "*")
        t = 0;
    else if (!ParseUnsigned(totalText, INT32_MAX, t))
        return false;
    first = static_cast<int64_t>(a);
    last = static_cast<int64_t>(b);
    total = static_cast<int64_t>(t);
    return true;
}

// A missing header and an unreadable date both give none, so a caller needs only one fallback for
// the two.
std::optional<UtcTime> ParseDateHeader(const HttpResponse& response, std::string_view name)
{
    auto header = response.GetHeader(name);
    UtcTime t;
    if (header && ZindleHttp::TryParseDate(*header, t))
        return t;
    return std::nullopt;
}

// The text form wins when the reply has both, and a bytes body is decoded as UTF-8; BytesOf
// prefers them the other way round. The body is copied, not moved, because one reply may go to
// several waiting completions.
std::optional<std::string> TextOf(const ZindleHttp& http)
{
    if (http.text)
        return http.text;
    if (http.bytes)
        return ZindleHttp::DecodeUtf8(std::string_view(reinterpret_cast<const char*>(http.bytes->data()), http.bytes->size()));
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> BytesOf(const ZindleHttp& http)
{
    if (http.bytes)
        return http.bytes;
    if (http.text)
        return std::vector<uint8_t>(http.text->begin(), http.text->end());
    return std::nullopt;
}

// Counts in nanoseconds, so that files used within the same second can still be told apart. When
// stat fails the result is 0, which sorts the file as the oldest.
int64_t AccessTime(const fs::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return static_cast<int64_t>(st.st_atim.tv_sec) * 1000000000LL + st.st_atim.tv_nsec;
}

} // namespace

// ---- entry metadata -------------------------------------------------------

nlohmann::ordered_json DownloadCache::CacheFileInfo::ToJson() const
{
    // Fields at their default are left out, and FromJson leaves absent ones as they are, so a
    // change of default needs care with files already written. A missing "expires" carries meaning
    // of its own: the entry does not expire.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (!uri.empty())
        json["uri"] = uri;
    if (responseUri)
        json["responseUri"] = *responseUri;
    if (contentType)
        json["contentType"] = *contentType;
    if (bExpires)
        json["expires"] = ZindleHttp::DateString(expiry);
    if (etag)
        json["etag"] = *etag;
    if (lastModified > UtcClock::MinValue())
        json["lastModified"] = ZindleHttp::DateString(lastModified);
    if (length != 0)
        json["length"] = length;
    if (partialStart != 0)
        json["partialStart"] = partialStart;
    if (partialEnd != 0)
        json["partialEnd"] = partialEnd;
    return json;
}

// Fills the entry key by key and stops at the first known key whose value has the wrong type or an
// unreadable date; what was read before it stays. Unknown keys are skipped.
void DownloadCache::CacheFileInfo::FromJson(const nlohmann::ordered_json& json)
{
    if (!json.is_object())
        return;
    // Since absence means no expiry, the flag is cleared first and set again only when the
    // "expires" key turns up, even if its value then proves unreadable.
    bExpires = false;
    auto readInt = [](const nlohmann::ordered_json& v, int32_t& out) {
        if (!v.is_number_integer())
            return false;
        out = ClampToInt32(v.get<int64_t>());
        return true;
    };
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::ordered_json& v = it.value();
        bool ok = true;
        if (key == "uri") {
            ok = v.is_string();
            if (ok)
                uri = v.get<std::string>();
        } else if (key == "responseUri") {
            ok = v.is_string();
            if (ok)
                responseUri = v.get<std::string>();
        } else if (key == "contentType") {
            ok = v.is_string();
            if (ok)
                contentType = v.get<std::string>();
        } else if (key == "expires") {
            bExpires = true;
            if (v.is_string()) {
                ok = ZindleHttp::TryParseDate(v.get<std::string>(), expiry);
            } else if (v.is_number_integer()) {
                // A number is read as a file time, although ToJson itself writes the date as text.
                expiry = UtcClock::FromFileTime(v.get<int64_t>());
            } else {
                ok = false;
            }
        } else if (key == "etag") {
            ok = v.is_string();
            if (ok)
                etag = v.get<std::string>();
        } else if (key == "lastModified") {
            ok = v.is_string() && ZindleHttp::TryParseDate(v.get<std::string>(), lastModified);
        } else if (key == "length") {
            ok = readInt(v, length);
        } else if (key == "partialStart") {
            ok = readInt(v, partialStart);
        } else if (key == "partialEnd") {
            ok = readInt(v, partialEnd);
        }
        if (!ok)
            return;
    }
}

// Tells whether the stored bytes cover an inclusive range, where end 0 means up to the last byte.
// With bytes 100 to 499 of 1200 stored, 200 to 299 is covered, while start 200 with end 0 becomes
// 200 to 1199 and is not.
bool DownloadCache::CacheFileInfo::CanSatisfy(int32_t start, int32_t end) const
{
    if (IsWhole())
        return true;
    if (start < 0 || end < 0)
        return false;
    if (end == 0) {
        // Without a known total length an open end cannot be turned into a position, so the copy
        // counts as not covering it.
        if (length == 0)
            return false;
        end = length - 1;
    }
    // An end beyond the body is cut to its last byte: with length 500, an end of 900 becomes 499.
    if (length > 0 && end >= length)
        end = length - 1;
    return start <= end && partialStart <= start && end <= partialEnd;
}

// ---- the cache ------------------------------------------------------------

DownloadCache::DownloadCache(std::string name, bool useTemporaryCache, int capacity, bool encrypt)
    : name_(std::move(name)), capacity_(capacity), encrypted_(encrypt)
{
    // The folder is named by the encoded cache name, or by its MD5 when the encoding comes out
    // empty. The folder is not created here; EnsureFolder does that before something is stored.
    fs::path base = useTemporaryCache ? engine::AppFolders::Cache() : engine::AppFolders::Data();
    std::string folder = SafeEntryName(name_);
    if (folder.empty())
        folder = GetHashFromUri(name_);
    cachePath_ = (base / folder).string() + "/";
    Open();
}

// Marks the cache as gone for requests and file reads still under way. Their callbacks hold a weak
// reference to this flag and return without touching the object.
DownloadCache::~DownloadCache()
{
    *alive_ = false;
}

// Rebuilds the entry table from the folder. The body files decide what exists: an info file
// without a body is passed over, and a body without an info file still gets an entry that holds
// just its name.
void DownloadCache::Open()
{
    std::error_code ec;
    if (!fs::is_directory(cachePath_, ec))
        return;
    std::vector<std::pair<int64_t, std::string>> byAccess;
    for (fs::directory_iterator it(cachePath_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError))
            continue;
        std::string file = it->path().filename().string();
        // The length test drops a file named by the extension alone, which would otherwise give an
        // empty key.
        if (file.size() <= std::strlen(DATA_FILE_EXT) || !file.ends_with(DATA_FILE_EXT))
            continue;
        std::string entry = file.substr(0, file.size() - std::strlen(DATA_FILE_EXT));
        CacheFileInfo info;
        info.filename = entry;
        if (auto text = Persist::ReadAllText(GetInfoPath(entry), encrypted_)) {
            auto json = engine::JsonLimits::Parse<nlohmann::ordered_json>(*text);
            info.FromJson(json);
        }
        filesDict_.emplace(entry, std::move(info));
        byAccess.emplace_back(AccessTime(it->path()), entry);
    }
    if (capacity_ > 0) {
        // The usage order is not saved, so the files' access times stand in for it. Oldest comes
        // first, because the front of the list is the next to be evicted.
        std::stable_sort(byAccess.begin(), byAccess.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [time, entry] : byAccess) {
            CacheFileInfo& info = filesDict_.at(entry);
            // The entry keeps the iterator to its own list node, so moving or erasing it later
            // needs no search. List iterators stay valid while other nodes come and go.
            info.lruNode = filesLru_.insert(filesLru_.end(), entry);
            info.inLru = true;
        }
        // The folder may hold more than the capacity, for example after the limit was lowered, so
        // the surplus goes at once.
        Evict();
    }
}

std::vector<std::string> DownloadCache::FileNames() const
{
    std::vector<std::string> names;
    names.reserve(filesDict_.size());
    for (const auto& [name, info] : filesDict_)
        names.push_back(name);
    return names;
}

std::string DownloadCache::GetPath(std::string_view name) const
{
    return cachePath_ + std::string(name) + DATA_FILE_EXT;
}

std::string DownloadCache::GetInfoPath(std::string_view name) const
{
    return cachePath_ + std::string(name) + CacheFileInfo::FILE_EXT;
}

// Turns an address of any length into a short key of hex digits, which SafeEntryName would leave
// unchanged. That is why the fetches without a name can pass the hash on as a name.
std::string DownloadCache::GetHashFromUri(std::string_view uri)
{
    return engine::Md5::Hex(uri);
}

// Turns a name into a single file name by writing every byte outside letters, digits, "_", "-" and
// "." as "%" and two hex digits: "maps/a.json" becomes "maps%2Fa.json". As "%" is itself encoded,
// two different names never share a key. An empty result means the name cannot be used.
std::string DownloadCache::SafeEntryName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    char hex[4];
    for (size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        // A dot is kept except at the start, so ".." becomes "%2E." and cannot name the parent
        // folder.
        bool plain = std::isalnum(c) || c == '_' || c == '-' || (c == '.' && i > 0);
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    // Cutting a long name could make two names collide, so it is refused instead. The limit
    // applies to the encoded form, where one byte may take three characters.
    if (out.size() > MAX_NAME_LENGTH)
        return {};
    return out;
}

// Entries fetched without a name are stored under the hash of their address, and getHash selects
// that key. The pointer returned is good only until the entry is removed.
DownloadCache::CacheFileInfo* DownloadCache::GetFileInfo(std::string_view name, bool getHash)
{
    return FindKey(getHash ? GetHashFromUri(name) : SafeEntryName(name));
}

DownloadCache::CacheFileInfo* DownloadCache::FindKey(const std::string& key)
{
    auto it = filesDict_.find(key);
    return it == filesDict_.end() ? nullptr : &it->second;
}

void DownloadCache::SetFileUsed(CacheFileInfo& info)
{
    if (capacity_ <= 0 || !info.inLru)
        return;
    // Splicing moves the node to the most recently used end without making a new one, so
    // info.lruNode stays valid.
    filesLru_.splice(filesLru_.end(), filesLru_, info.lruNode);
}

DownloadCache::CacheFileInfo* DownloadCache::SetFileUsed(std::string_view name)
{
    return UseKey(SafeEntryName(name));
}

// Finds or creates the entry for a key that is already encoded and makes it the most recently
// used. Holders of a key must come here and not to the version taking a name, since a second
// encoding would turn "%2F" into "%252F".
DownloadCache::CacheFileInfo* DownloadCache::UseKey(const std::string& key)
{
    if (key.empty())
        return nullptr;
    auto it = filesDict_.find(key);
    if (it != filesDict_.end()) {
        SetFileUsed(it->second);
        return &it->second;
    }
    CacheFileInfo info;
    info.filename = key;
    auto [inserted, ok] = filesDict_.emplace(key, std::move(info));
    if (capacity_ > 0) {
        // The new entry joins at the end and the capacity is at least 1 here, so Evict, working
        // from the front, takes older entries and not this one.
        inserted->second.lruNode = filesLru_.insert(filesLru_.end(), key);
        inserted->second.inLru = true;
        Evict();
    }
    // Evict erases entries and runs the onRemoveFile listeners, so the entry is looked up anew
    // before its address is handed out.
    auto again = filesDict_.find(key);
    return again == filesDict_.end() ? nullptr : &again->second;
}

void DownloadCache::Evict()
{
    if (capacity_ <= 0)
        return;
    // With capacity 10 and an 11th entry just added, one pass removes the least recently used.
    // RemoveFile takes the entry's node off the list, which is what ends the loop.
    while (static_cast<int>(filesLru_.size()) > capacity_) {
        std::string oldest = filesLru_.front();
        auto it = filesDict_.find(oldest);
        // A listed name without an entry is taken off the list by itself; otherwise the loop would
        // meet it at the front again and never end.
        if (it == filesDict_.end()) {
            filesLru_.pop_front();
            continue;
        }
        RemoveFile(it->second);
    }
}

// Listeners are told while the body file is still in place and the entry still known. The name is
// copied beforehand because erasing the map entry destroys info, and the list node must go first
// because only info knows its position.
void DownloadCache::RemoveFile(CacheFileInfo& info)
{
    std::string entry = info.filename;
    std::string bodyPath = GetPath(entry);
    onRemoveFile.Invoke(bodyPath);
    if (info.inLru)
        filesLru_.erase(info.lruNode);
    filesDict_.erase(entry);
    std::error_code ec;
    fs::remove(bodyPath, ec);
    fs::remove(GetInfoPath(entry), ec);
}

void DownloadCache::RemoveFile(std::string_view name)
{
    RemoveKey(SafeEntryName(name));
}

void DownloadCache::RemoveKey(const std::string& key)
{
    if (CacheFileInfo* info = FindKey(key))
        RemoveFile(*info);
}

// create_directories returns false for a folder that already exists, so the answer comes from
// is_directory instead.
bool DownloadCache::EnsureFolder()
{
    std::error_code ec;
    fs::create_directories(cachePath_, ec);
    return fs::is_directory(cachePath_, ec);
}

// Open reads this file back with the same encryption setting, so the two calls have to change
// together.
void DownloadCache::WriteInfo(const CacheFileInfo& info)
{
    Persist::WriteAllText(GetInfoPath(info.filename), info.ToJson().dump(), encrypted_);
}

void DownloadCache::CopyFrom(std::string_view name, const std::string& sourcePath)
{
    std::string key = SafeEntryName(name);
    if (key.empty())
        return;
    std::error_code ec;
    fs::remove(GetInfoPath(key), ec);
    if (!EnsureFolder())
        return;
    fs::copy_file(sourcePath, GetPath(key), fs::copy_options::overwrite_existing, ec);
    UseKey(key);
}

void DownloadCache::CopyTo(std::string_view name, const std::string& destinationPath)
{
    std::string key = SafeEntryName(name);
    if (key.empty())
        return;
    std::error_code ec;
    fs::copy_file(GetPath(key), destinationPath, fs::copy_options::overwrite_existing, ec);
    // UseKey would create an entry that is missing, so the use is recorded only for a key that
    // already has one.
    if (FindKey(key))
        UseKey(key);
}

// Any name outside the table gives null. Each call builds a new cache with its own entry table,
// read from the folder at that moment and owned by the caller.
std::unique_ptr<DownloadCache> DownloadCache::CreateNamed(std::string_view name)
{
    struct Known {
        const char* name;
        bool temporary;
        int capacity;
        bool encrypted;
    };
    // A capacity of -1 turns the usage list and eviction off. IMAGES keeps 100 entries, so adding
    // a 101st removes the least recently used one.
    static constexpr Known KNOWN[] = {
        {CONFIG, false, -1, true},
        {TRANSLATIONS, false, -1, false},
        {MISSIONS, false, -1, false},
        {PURCHASE_PACKS, false, -1, false},
        {MESSAGES, false, -1, false},
        {IMAGES, false, 100, false},
        {XPROMO, true, -1, false},
        {LOADING_SCREEN_IMAGES, true, 10, false},
        {REPLAYS, false, 10, false},
    };
    for (const Known& k : KNOWN) {
        if (name == k.name)
            return std::make_unique<DownloadCache>(k.name, k.temporary, k.capacity, k.encrypted);
    }
    return nullptr;
}

// ---- fetching -------------------------------------------------------------

bool DownloadCache::IsResourceUri(std::string_view uri)
{
    return uri.starts_with(RESOURCE_URI_PROTOCOL);
}

void DownloadCache::FetchToCache(std::string_view name, const std::string& uri, int32_t start, int32_t end,
                                 Completion onCompletion)
{
    FetchKey(SafeEntryName(name), uri, start, end, std::move(onCompletion));
}

// Expects an encoded key. The completion gets (null, true) when the stored copy is to be used,
// (reply, false) for a new reply and (null, false) when there is neither. The positions are
// inclusive; 0 and 0 together ask for the whole body.
void DownloadCache::FetchKey(const std::string& key, const std::string& uri, int32_t start, int32_t end,
                             Completion onCompletion)
{
    if (key.empty()) {
        // A name that cannot be a file name in the folder is never fetched.
        if (onCompletion)
            onCompletion(nullptr, false);
        return;
    }

    bool existed = false;
    bool couldSatisfy = false;
    if (auto it = filesDict_.find(key); it != filesDict_.end()) {
        existed = true;
        couldSatisfy = it->second.CanSatisfy(start, end);
        // A fresh copy that covers the range is reported at once, before this call returns, so a
        // caller must have its own state ready beforehand. A stale copy goes on to be revalidated.
        if (couldSatisfy && !it->second.IsStale(UtcClock::Now())) {
            SetFileUsed(it->second);
            if (onCompletion)
                onCompletion(nullptr, true);
            return;
        }
    }

    // While a request for the key is under way, a further caller joins its list and no second
    // request is sent. The completions later run in the order they joined.
    if (auto pending = pendingFetches_.find(key); pending != pendingFetches_.end()) {
        pending->second.onCompletion.push_back(std::move(onCompletion));
        return;
    }

    HttpRequest request("GET", uri);
    // The conditional headers go out only when the stored copy covers the range. Otherwise a 304
    // could confirm a body that does not hold the bytes asked for.
    if (existed && couldSatisfy) {
        const CacheFileInfo& info = filesDict_.at(key);
        if (info.lastModified > UtcClock::MinValue())
            request.SetHeader("If-Modified-Since", ZindleHttp::DateString(info.lastModified));
        if (info.etag)
            request.SetHeader("If-None-Match", *info.etag);
    }
    // An end of 0 leaves the range open, from start to the end of the body. The first byte alone
    // therefore cannot be asked for, as 0 and 0 mean everything.
    if (start != 0 || end != 0) {
        if (end == 0)
            request.AddRange(start);
        else
            request.AddRange(start, end);
    }

    PendingRequest& pending = pendingFetches_[key];
    pending.onCompletion.push_back(std::move(onCompletion));
    // The table entry holds on to the request until OnResponse erases it. The callback is attached
    // only after Request returns, so this relies on no answer being delivered before then.
    pending.http = ZindleHttp::Request(std::move(request));
    std::weak_ptr<bool> alive = alive_;
    // existed and couldSatisfy are captured as they were when the request was sent, since they
    // decided its headers and so how a 304 is to be read.
    pending.http->onResponse = [this, alive, key, existed, couldSatisfy](ZindleHttp& http) {
        auto token = alive.lock();
        if (!token || !*token)
            return;
        OnResponse(key, existed, couldSatisfy, http.shared_from_this());
    };
}

// Ends a request: stores what may be stored, then tells every waiting caller. The http pointer is
// taken by value, so the request outlives the erasing of its table entry.
void DownloadCache::OnResponse(const std::string& key, bool existed, bool couldSatisfy, std::shared_ptr<ZindleHttp> http)
{
    std::vector<Completion> completions;
    if (auto it = pendingFetches_.find(key); it != pendingFetches_.end()) {
        // The list is moved out and the entry erased before a completion runs. A completion that
        // fetches the same key again then starts a new request and does not join one that has
        // finished.
        completions = std::move(it->second.onCompletion);
        pendingFetches_.erase(it);
    }
    // A completion may destroy the cache, so the flag is tested before each one. The list being
    // walked is a local of OnResponse and survives that.
    auto notify = [&](std::shared_ptr<ZindleHttp> result, bool useCached) {
        std::weak_ptr<bool> alive = alive_;
        for (auto& completion : completions) {
            auto token = alive.lock();
            if (!token || !*token)
                return;
            if (completion)
                completion(result, useCached);
        }
    };

    bool succeeded = !http->errorMessage && http->response;
    if (succeeded && (http->bytes || http->text)) {
        // The rules come first because they may refuse the reply or make room by evicting. A body
        // that is not kept on disk is still passed to the callers.
        if (StoreRules(key, *http) && EnsureFolder()) {
            std::string path = GetPath(key);
            if (http->bytes)
                Persist::WriteAllBytes(path, *http->bytes, encrypted_);
            else
                Persist::WriteAllText(path, *http->text, encrypted_);
        }
        notify(http, false);
        return;
    }
    // Without a new body the stored copy serves: after a 304, whose headers renew its rules, and
    // equally after a failed request, for instance with no network. It is offered only if it
    // covered the range.
    if (existed) {
        if (http->response && http->response->statusCode == 304)
            StoreRules(key, *http);
        notify(nullptr, couldSatisfy);
        return;
    }
    notify(nullptr, false);
}

// Works out from the reply's headers whether the body may be kept and until when, then updates and
// saves the entry. True tells OnResponse to go on and write a body; after false the entry may have
// been removed, marked stale or left alone.
bool DownloadCache::StoreRules(const std::string& key, ZindleHttp& http)
{
    if (!http.response)
        return false;
    const HttpResponse& reply = *http.response;
    const int32_t status = reply.statusCode;
    const UtcTime now = UtcClock::Now();
    // max-age counts from the server's own Date, with the local clock as fallback: a Date of
    // 12:00:00 and max-age=600 expire at 12:10:00.
    const UtcTime base = ParseDateHeader(reply, "Date").value_or(now);
    // The earliest time serves as "already expired", so a reply that may be kept but names no
    // usable time is stored as stale.
    UtcTime expiry = UtcClock::MinValue();
    bool expires = true;
    bool cacheable = false;
    bool hasMaxAge = false;
    // A reply that must not be kept removes the stored copy. A 304 has no
    // body of its own: it confirms the stored one, which is then kept but
    // stale, so that it is delivered now and revalidated at every later use.
    auto keepNothing = [&] {
        if (status == 304) {
            if (CacheFileInfo* info = FindKey(key)) {
                info->bExpires = true;
                info->expiry = UtcClock::MinValue();
                WriteInfo(*info);
            }
            return false;
        }
        RemoveKey(key);
        return false;
    };

    if (auto cacheControl = reply.GetHeader("Cache-Control")) {
        std::map<std::string, std::string> directives;
        // Splits at commas, lowers the case and strips quotes around a value: 'Public,
        // max-age="600"' gives "public" with an empty value and "max-age" with "600". Without a
        // comma, substr takes all that is left.
        std::string_view rest = *cacheControl;
        while (true) {
            size_t comma = rest.find(',');
            std::string directive = ToLower(TrimBlanks(rest.substr(0, comma)));
            if (!directive.empty()) {
                size_t eq = directive.find('=');
                std::string dname = directive.substr(0, eq);
                std::string value = eq == std::string::npos ? std::string() : directive.substr(eq + 1);
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                    value = value.substr(1, value.size() - 2);
                directives[TrimBlanks(dname)] = value;
            }
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
        auto has = [&](const char* d) { return directives.count(d) > 0; };
        cacheable = has("public") || has("private");
        // max-age makes the reply cacheable by itself. If its number cannot be read the expiry
        // stays at the earliest time, and the Expires header is still not consulted.
        if (has("max-age")) {
            uint64_t seconds = 0;
            if (ParseUnsigned(directives["max-age"], UINT32_MAX, seconds))
                expiry = base + std::chrono::seconds(seconds);
            cacheable = true;
            hasMaxAge = true;
        }
        // These three outrank the rest, so "max-age=600, no-cache" is not kept either.
        if (has("no-cache") || has("must-revalidate") || has("no-store"))
            return keepNothing();
        expires = !has("immutable");
        if (!hasMaxAge && !cacheable)
            return keepNothing();
    }

    // Expires counts only without a max-age. With neither, the reply is kept only if Cache-Control
    // said "public" or "private".
    if (!hasMaxAge) {
        auto expiresHeader = reply.GetHeader("Expires");
        if (!expiresHeader) {
            if (!cacheable)
                return keepNothing();
        } else {
            UtcTime date;
            if (ZindleHttp::TryParseDate(*expiresHeader, date)) {
                expiry = date;
                // A date 365 days or more ahead is stored as no expiry at all. When this line is
                // reached it replaces what "immutable" had set.
                expires = date < now + std::chrono::hours(24 * 365);
            }
        }
    }

    int64_t first = 0, last = 0, total = 0;
    // A partial reply needs a consistent range, with the last byte below the total: "bytes
    // 0-499/500" passes, "bytes 0-500/500" does not. A total of 0 stands for unknown and skips
    // that test. On failure the earlier stored copy is left as it is.
    if (status == 206) {
        auto contentRange = reply.GetHeader("Content-Range");
        if (!contentRange || !ParseContentRange(*contentRange, first, last, total) || last < first
            || (total > 0 && last >= total))
            return false;
    }

    if (!EnsureFolder())
        return false;
    CacheFileInfo* info = UseKey(key);
    if (!info)
        return false;
    info->uri = http.request.uri;
    if (!reply.responseUri.empty() && reply.responseUri != http.request.uri)
        info->responseUri = reply.responseUri;
    if (!reply.contentType.empty())
        info->contentType = reply.contentType;
    // A new body must not inherit the date of the one before it, while a 304 that omits the header
    // confirms the old date.
    if (status != 304)
        info->lastModified = UtcClock::MinValue();
    if (auto lastModified = reply.GetHeader("Last-Modified")) {
        UtcTime date;
        // An unreadable date falls back to the earliest time, and FetchKey then sends no
        // If-Modified-Since.
        info->lastModified = ZindleHttp::TryParseDate(*lastModified, date) ? date : UtcClock::MinValue();
    }
    if (auto etag = reply.GetHeader("ETag"))
        info->etag = *etag;
    info->bExpires = expires;
    info->expiry = expiry;
    // For "bytes 100-499/1200" the entry notes 100, 499 and 1200; length is the size of the full
    // resource, not of the stored piece. A 304 changes none of the three, since the body on disk
    // stays the same.
    if (status == 206) {
        info->partialStart = ClampToInt32(first);
        info->partialEnd = ClampToInt32(last);
        info->length = ClampToInt32(total);
    } else if (status != 304) {
        // Clears the range left by an earlier partial reply, as the file now holds the body from
        // its first byte.
        info->partialStart = 0;
        info->partialEnd = 0;
        int64_t length = reply.contentLength;
        if (length < 0) {
            // No declared length (a chunked reply): the length received.
            length = http.bytes ? static_cast<int64_t>(http.bytes->size())
                                : (http.text ? static_cast<int64_t>(http.text->size()) : 0);
        }
        info->length = ClampToInt32(length);
    }
    WriteInfo(*info);
    return true;
}

// The shared result carries the bytes from the loading step to the delivery step. Neither step
// uses the cache object, so the delivery does not depend on its lifetime.
void DownloadCache::FetchResource(const std::string& path, std::function<void(std::optional<std::vector<uint8_t>>)> done)
{
    auto result = std::make_shared<std::optional<std::vector<uint8_t>>>();
    MainThreadHandOff::Run([path, result] { *result = engine::Resources::LoadBytes(path); },
                           [result, done = std::move(done)] {
                               if (done)
                                   done(std::move(*result));
                           });
}

// Resource addresses are loaded from the game's own resources and never enter the cache; others
// are stored under the hash of the address.
void DownloadCache::FetchBytes(const std::string& uri, BytesCompletion onCompletion)
{
    if (IsResourceUri(uri)) {
        FetchResource(uri.substr(std::strlen(RESOURCE_URI_PROTOCOL)), std::move(onCompletion));
        return;
    }
    FetchBytes(GetHashFromUri(uri), uri, std::move(onCompletion));
}

// The key is worked out here as well as used by FetchKey, because the completion needs it to find
// the file.
void DownloadCache::FetchBytes(std::string_view name, const std::string& uri, BytesCompletion onCompletion)
{
    std::string key = SafeEntryName(name);
    std::weak_ptr<bool> alive = alive_;
    FetchKey(key, uri, 0, 0, [this, alive, key, onCompletion](std::shared_ptr<ZindleHttp> http, bool useCached) {
        if (useCached) {
            auto result = std::make_shared<std::optional<std::vector<uint8_t>>>();
            // Path and encryption flag are copied, so the reading step needs nothing from the
            // cache object. If the cache is gone by the time of delivery, the caller hears
            // nothing.
            std::string path = GetPath(key);
            bool encrypted = encrypted_;
            MainThreadHandOff::Run([path, encrypted, result] { *result = Persist::ReadAllBytes(path, encrypted); },
                                   [alive, result, onCompletion] {
                                       if (alive.lock() && onCompletion)
                                           onCompletion(std::move(*result));
                                   });
            return;
        }
        if (onCompletion)
            onCompletion(http ? BytesOf(*http) : std::nullopt);
    });
}

// The ranged version: whether the bytes come from the stored file, a partial reply or a whole
// reply, the caller gets just the range it asked for, or none. Without a name the key is the hash
// of the address.
void DownloadCache::FetchBytes(std::optional<std::string_view> name, const std::string& uri, int32_t start, int32_t end,
                               BytesCompletion onCompletion)
{
    std::string key = name ? SafeEntryName(*name) : GetHashFromUri(uri);
    std::weak_ptr<bool> alive = alive_;
    FetchKey(key, uri, start, end,
                 [this, alive, key, start, end, onCompletion](std::shared_ptr<ZindleHttp> http, bool useCached) {
                     if (!onCompletion)
                         return;
                     if (useCached) {
                         // An earlier completion for the same key may have removed the entry, so
                         // its presence is not taken for granted.
                         CacheFileInfo* info = FindKey(key);
                         if (!info) {
                             onCompletion(std::nullopt);
                             return;
                         }
                         std::string path = GetPath(key);
                         if (start == 0 && end == 0) {
                             auto result = std::make_shared<std::optional<std::vector<uint8_t>>>();
                             bool encrypted = encrypted_;
                             MainThreadHandOff::Run([path, encrypted, result] { *result = Persist::ReadAllBytes(path, encrypted); },
                                                    [alive, result, onCompletion] {
                                                        if (alive.lock())
                                                            onCompletion(std::move(*result));
                                                    });
                             return;
                         }
                         // Resolves the end as CanSatisfy does: with length 1200, an end of 0 or
                         // of 1500 becomes 1199. An unknown length leaves an open end unresolved
                         // and gives none.
                         int64_t last = end;
                         if (last == 0) {
                             if (info->length == 0) {
                                 onCompletion(std::nullopt);
                                 return;
                             }
                             last = info->length - 1;
                         }
                         if (info->length > 0 && last >= info->length)
                             last = info->length - 1;
                         if (start < 0 || last < 0 || start > last) {
                             onCompletion(std::nullopt);
                             return;
                         }
                         // A partial file begins at partialStart, not at byte 0. With 100 to 499
                         // stored and 200 to 299 asked for, the offset is 200 - 100 = 100 and the
                         // count 299 - 200 + 1 = 100.
                         int64_t offset = static_cast<int64_t>(start) - info->partialStart;
                         int64_t count = last - start + 1;
                         auto result = std::make_shared<std::optional<std::vector<uint8_t>>>();
                         MainThreadHandOff::Run(
                             [path, offset, count, result] {
                                 auto bytes = Persist::ReadByteRange(path, offset, count);
                                 // A body shorter than the range asked for gives none.
                                 if (bytes && static_cast<int64_t>(bytes->size()) == count)
                                     *result = std::move(bytes);
                             },
                             [alive, result, onCompletion] {
                                 if (alive.lock())
                                     onCompletion(std::move(*result));
                             });
                         return;
                     }
                     if (!http) {
                         onCompletion(std::nullopt);
                         return;
                     }
                     auto bytes = BytesOf(*http);
                     if (!bytes) {
                         onCompletion(std::nullopt);
                         return;
                     }
                     // A server may ignore the range and send everything, so only a 206 is passed
                     // on unchanged when a range was asked for.
                     bool ranged = start != 0 || end != 0;
                     if (!ranged || (http->response && http->response->statusCode == 206)) {
                         onCompletion(std::move(bytes));
                         return;
                     }
                     // A whole reply to a range request: the slice asked for.
                     auto size = static_cast<int64_t>(bytes->size());
                     // For a body of 1000 bytes, 200 to 299 gives 100 bytes and 200 with end 0
                     // gives the last 800. An empty body makes last -1, so the test below answers
                     // none.
                     int64_t last = end == 0 ? size - 1 : std::min<int64_t>(end, size - 1);
                     if (start < 0 || start > last) {
                         onCompletion(std::nullopt);
                         return;
                     }
                     onCompletion(std::vector<uint8_t>(bytes->begin() + start, bytes->begin() + last + 1));
                 });
}

// Follows the same two routes as FetchBytes for an address, with the result as text.
void DownloadCache::FetchText(const std::string& uri, TextCompletion onCompletion)
{
    if (IsResourceUri(uri)) {
        auto result = std::make_shared<std::optional<std::string>>();
        std::string path = uri.substr(std::strlen(RESOURCE_URI_PROTOCOL));
        MainThreadHandOff::Run([path, result] { *result = engine::Resources::LoadText(path); },
                               [result, onCompletion] {
                                   if (onCompletion)
                                       onCompletion(std::move(*result));
                               });
        return;
    }
    FetchText(GetHashFromUri(uri), uri, std::move(onCompletion));
}

void DownloadCache::FetchText(std::string_view name, const std::string& uri, TextCompletion onCompletion)
{
    std::string key = SafeEntryName(name);
    std::weak_ptr<bool> alive = alive_;
    // A stored copy is read as text from the file, while a new reply is converted in memory by
    // TextOf, so the file need not be read back.
    FetchKey(key, uri, 0, 0, [this, alive, key, onCompletion](std::shared_ptr<ZindleHttp> http, bool useCached) {
        if (useCached) {
            auto result = std::make_shared<std::optional<std::string>>();
            std::string path = GetPath(key);
            bool encrypted = encrypted_;
            MainThreadHandOff::Run([path, encrypted, result] { *result = Persist::ReadAllText(path, encrypted); },
                                   [alive, result, onCompletion] {
                                       if (alive.lock() && onCompletion)
                                           onCompletion(std::move(*result));
                                   });
            return;
        }
        if (onCompletion)
            onCompletion(http ? TextOf(*http) : std::nullopt);
    });
}

// Never goes to the network. A stale copy is delivered too, as the expiry is not looked at, and
// the usage order stays unchanged.
void DownloadCache::FetchCachedText(std::string_view name, TextCompletion onCompletion)
{
    CacheFileInfo* info = GetFileInfo(name);
    // A partial copy counts as whole when its range spans the full length, such as 0 to 499 of
    // 500. Anything less gives none, because the text would be cut off.
    bool whole = info
        && (info->IsWhole()
            || (info->partialStart == 0 && info->length > 0 && info->partialEnd >= info->length - 1));
    if (!whole) {
        if (onCompletion)
            onCompletion(std::nullopt);
        return;
    }
    auto result = std::make_shared<std::optional<std::string>>();
    // The path is built now because info points into the entry table and may be gone by the time
    // the file is read.
    std::string path = GetPath(info->filename);
    bool encrypted = encrypted_;
    std::weak_ptr<bool> alive = alive_;
    MainThreadHandOff::Run([path, encrypted, result] { *result = Persist::ReadAllText(path, encrypted); },
                           [alive, result, onCompletion] {
                               if (alive.lock() && onCompletion)
                                   onCompletion(std::move(*result));
                           });
}

void DownloadCache::FetchSprite(const std::string& uri, SpriteCompletion onCompletion)
{
    if (IsResourceUri(uri)) {
        FetchResource(uri.substr(std::strlen(RESOURCE_URI_PROTOCOL)),
                      [onCompletion](std::optional<std::vector<uint8_t>> bytes) {
                          if (onCompletion)
                              onCompletion(bytes ? LoadSprite(*bytes) : nullptr);
                      });
        return;
    }
    FetchSprite(GetHashFromUri(uri), uri, std::move(onCompletion));
}

// Pictures in use share one texture per address. textureCache_ holds weak references, so it does
// not keep a texture in memory once the last sprite is gone; a live one is answered at once
// without file or network.
void DownloadCache::FetchSprite(std::string_view name, const std::string& uri, SpriteCompletion onCompletion)
{
    if (auto it = textureCache_.find(uri); it != textureCache_.end()) {
        if (auto texture = it->second.lock()) {
            if (onCompletion)
                onCompletion(CreateSprite(texture));
            return;
        }
        textureCache_.erase(it);
    }
    std::weak_ptr<bool> alive = alive_;
    FetchBytes(name, uri, [this, alive, uri, onCompletion](std::optional<std::vector<uint8_t>> bytes) {
        // textureCache_ belongs to the cache, so the flag has to be tested before the lines below.
        if (!alive.lock())
            return;
        std::shared_ptr<Sprite> sprite = bytes ? LoadSprite(*bytes) : nullptr;
        if (sprite) {
            auto it = textureCache_.find(uri);
            std::shared_ptr<Texture2D> live = it != textureCache_.end() ? it->second.lock() : nullptr;
            // Two fetches of one picture can both get as far as decoding. The later one finds the
            // first texture alive, uses it and lets its own go.
            if (live)
                sprite = CreateSprite(live);
            else
                textureCache_[uri] = sprite->texture;
        }
        if (onCompletion)
            onCompletion(sprite);
    });
}

// Gives null for empty, oversized or undecodable data, and logs the reason when the decoder
// refuses.
std::shared_ptr<Sprite> DownloadCache::LoadSprite(const std::vector<uint8_t>& bytes, bool withFormat)
{
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX))
        return nullptr;
    // Downloaded: anyone may have sent it, so the smaller size limit holds.
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    std::string why;
    const bool ok = engine::ImageDecoder::Decode(
        bytes, engine::ImageDecoder::kDownloaded, engine::ImageDecoder::RowOrder::TopDown,
        [&](int w, int h) {
            width = w;
            height = h;
            // Four bytes a pixel: 256 by 128 needs 131072. Widening to size_t before multiplying
            // avoids int overflow. The buffer is sized once the decoder knows the dimensions and
            // must not be resized while it writes.
            rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
            return rgba.data();
        },
        why);
    if (!ok) {
        engine::Log::Warning("downloaded picture refused: " + why);
        return nullptr;
    }
    auto texture = std::make_shared<Texture2D>(width, height, std::move(rgba), !withFormat);
    return CreateSprite(std::move(texture));
}

// Makes a new sprite around a texture that others may share; the wrap mode is set on the texture
// itself and so holds for all of them.
std::shared_ptr<Sprite> DownloadCache::CreateSprite(std::shared_ptr<Texture2D> texture)
{
    if (!texture)
        return nullptr;
    texture->SetWrapMode(Texture2D::WrapMode::Clamp);
    auto sprite = std::make_shared<Sprite>();
    // The size has to be read before the texture is moved into the sprite, which leaves the local
    // pointer null.
    sprite->width = static_cast<float>(texture->width());
    sprite->height = static_cast<float>(texture->height());
    sprite->texture = std::move(texture);
    return sprite;
}

} // namespace korvan
