/*
 * Keeps a folder of files in step with a list: SetConfig reads the list into items, Scan marks the
 * items whose file is present, and DownloadAll or a pack supplies the rest. neededItems and
 * neededSize count what is missing and drop only when an item's exists flag turns true. Downloads
 * run as chains, where a stored file starts the next request while enough items are still needed.
 * The pack methods write files without touching those counts, so Scan has to follow them. The
 * asynchronous loads read on pool threads and deliver on the main thread.
 */
#include "online/BundleCache.h"
#include "engine/io/JsonLimits.h"
#include "engine/io/AtomicFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/Md5.h"
#include "engine/base/ThreadPool.h"
#include "engine/io/AppFolders.h"
#include "engine/io/AssetPack.h"
#include "engine/io/Resources.h"
#include "online/MainThreadHandOff.h"
#include "online/ZindleHttp.h"

namespace korvan {

namespace fs = std::filesystem;

namespace {

// A source path appended to the list's base address: relative, without
// "..", a scheme, a query or white space.
bool PlainSource(std::string_view s)
{
    // The ".." test covers the whole text, not just path segments, so a name like "a..b" is
    // refused too.
    if (s.empty() || s.size() > 512 || s.front() == '/' || s.find("..") != std::string_view::npos ||
        s.find("://") != std::string_view::npos)
        return false;
    for (char c : s)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f || c == '?' || c == '#' ||
            c == '\\')
            return false;
    return true;
}

} // namespace

// The path ends in a slash because GetFilePath appends the MD5 by plain concatenation.
BundleCache::BundleCache(std::string name)
    : cachePath((engine::AppFolders::Cache() / name).string() + "/")
{
}

// The flag is cleared before the aborts, so a reply that arrives during or after destruction finds
// it false or gone and never reaches OnDownloaded.
BundleCache::~BundleCache()
{
    *alive_ = false;
    for (auto& http : currentReq_)
        http->Abort();
}

// The text becomes a file name inside cachePath; allowing only digits and a to f leaves no room
// for a separator or a dot.
bool BundleCache::IsMd5Name(std::string_view text)
{
    if (text.size() != 32)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string BundleCache::CalcMD5String(const std::vector<uint8_t>& bytes)
{
    return engine::Md5::Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool BundleCache::SetConfig(const std::string& content, const std::string& defaultSource)
{
    // The old list goes before anything is parsed, so each refusal below leaves the cache with no
    // items and IsReady false.
    items.clear();
    itemLookup.clear();
    neededSize = 0;
    neededItems = 0;
    scanned = false;
    unused.clear();
    sourceUri = defaultSource;
    const nlohmann::json list = engine::JsonLimits::Parse(content);
    if (!list.is_object())
        return false;
    if (auto src = list.find("src"); src != list.end() && src->is_string()) {
        const std::string value = src->get<std::string>();
        if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) {
            engine::Log::Warning("bundles: refused a list whose source is not an http or https address");
            return false;
        }
        sourceUri = value;
    }
    auto entries = list.find("items");
    if (entries == list.end() || !entries->is_array())
        return false;
    if (entries->size() > MAX_ITEMS) {
        engine::Log::Warning("bundles: refused a list of " + std::to_string(entries->size()) + " items");
        return false;
    }
    // Entries collect in a local vector and move to items only once all have passed, so one bad
    // entry cannot leave half a list.
    std::vector<Item> read;
    for (const nlohmann::json& entry : *entries) {
        Item item;
        if (!entry.is_object())
            return false;
        item.fullName = entry.value("name", std::string());
        item.source = entry.value("src", std::string());
        // An entry without its own source is fetched under its name, which then has to pass
        // PlainSource as well.
        if (item.source.empty())
            item.source = item.fullName;
        item.md5 = entry.value("md5", std::string());
        // A missing or non-integer size becomes -1, which the range check below refuses; a size of
        // 0 is accepted.
        const int64_t size = entry.contains("size") && entry["size"].is_number_integer() ? entry["size"].get<int64_t>() : -1;
        item.crc = entry.contains("crc") && entry["crc"].is_number_integer() ? static_cast<int32_t>(entry["crc"].get<int64_t>()) : 0;
        // The md5 names the item's file: it must be a digest, never a path.
        if (!IsMd5Name(item.md5) || size < 0 || size > MAX_ITEM_SIZE || !PlainSource(item.source)) {
            engine::Log::Warning("bundles: refused a list with the item \"" + item.fullName.substr(0, 60) +
                                 "\" (md5, size or source)");
            return false;
        }
        // The narrowing loses nothing: MAX_ITEM_SIZE is 268435456, well inside 32 bits.
        item.size = static_cast<int32_t>(size);
        read.push_back(std::move(item));
    }
    items = std::move(read);
    for (size_t i = 0; i < items.size(); ++i) {
        // The sum needs 64 bits, since 4096 items of the largest size come to 2^40 bytes.
        neededSize += items[i].size;
        // When two entries share a name, both stay in items and are counted, but lookups by name
        // find the later one.
        itemLookup[items[i].fullName] = i;
    }
    neededItems = static_cast<int>(items.size());
    return true;
}

bool BundleCache::Exists() const
{
    std::error_code ec;
    return fs::is_directory(cachePath, ec);
}

// Presence is judged by name and length alone. The digest is not computed again here, because
// downloads and pack slices are checked against it before they are written.
void BundleCache::Scan()
{
    scanned = true;
    unused.clear();
    std::error_code ec;
    if (!fs::is_directory(cachePath, ec))
        return;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(cachePath, ec))
        files.push_back(entry.path().filename().string());
    // One flag per directory entry; whatever no item claims ends up in unused for Clean.
    std::vector<bool> belongs(files.size(), false);
    for (Item& item : items) {
        auto it = std::find(files.begin(), files.end(), item.md5);
        if (it == files.end())
            continue;
        belongs[static_cast<size_t>(it - files.begin())] = true;
        const auto length = fs::file_size(fs::path(cachePath) / item.md5, ec);
        if (!ec && length == static_cast<uintmax_t>(item.size)) {
            // The exists test keeps a repeated scan, or one after a download, from taking the same
            // item off the counts twice.
            if (!item.exists) {
                item.exists = true;
                --neededItems;
                neededSize -= item.size;
            }
        } else {
            fs::remove(fs::path(cachePath) / item.md5, ec);
        }
    }
    for (size_t i = 0; i < files.size(); ++i)
        if (!belongs[i])
            unused.push_back(files[i]);
}

// Deletes what the last Scan found unclaimed. SetConfig empties unused, so names judged against an
// earlier list are not deleted under a new one.
void BundleCache::Clean()
{
    std::error_code ec;
    for (const std::string& name : unused) {
        // Removing a name that is already gone is not an error, so after a failure the list is
        // kept whole and a later call can go through it again.
        fs::remove(fs::path(cachePath) / name, ec);
        if (ec)
            return;
    }
    unused.clear();
}

void BundleCache::Tell(bool ok)
{
    // The handler is taken out before it runs. It is therefore called at most once, and it may
    // itself call DownloadAll without its new completion being wiped afterwards.
    if (auto handler = std::move(completionHandler_)) {
        completionHandler_ = nullptr;
        handler(ok);
    }
}

void BundleCache::DownloadAll(std::function<void(bool)> completion)
{
    pauseDownload = false;
    // This replaces an earlier completion, which is then not called. OnDownloaded starts further
    // requests only while a completion is held, so an empty one ends the work after the first
    // batch.
    completionHandler_ = std::move(completion);
    if (neededItems == 0) {
        Tell(true);
        return;
    }
    // The starting points are spread over the list: 20 items give a step of 3 and starts at 0, 3,
    // 6, 9, 12 and 15. With fewer than six items the step is 0, and StartDownload skips past those
    // already taken.
    const size_t step = items.size() / MAX_CONCURRENT_DOWNLOADS;
    // The bound on k ends the loop even when StartDownload finds nothing to request and
    // currentReq_ stops growing.
    for (int k = 0; static_cast<int>(currentReq_.size()) < MAX_CONCURRENT_DOWNLOADS &&
                    static_cast<int>(currentReq_.size()) < neededItems && k < MAX_CONCURRENT_DOWNLOADS;
         ++k)
        StartDownload(static_cast<size_t>(k) * step);
}

void BundleCache::StartDownload(size_t from)
{
    if (items.empty())
        return;
    // Takes the first item neither present nor in flight, wrapping at the end: with 5 items and a
    // start of 3 the order is 3, 4, 0, 1, 2.
    for (size_t n = 0; n < items.size(); ++n) {
        const size_t i = (from + n) % items.size();
        Item& item = items[i];
        if (item.exists || item.downloading)
            continue;
        item.downloading = true;
        // No separator is added, and PlainSource refuses a leading slash, so the base address has
        // to bring its own.
        HttpRequest request("GET", sourceUri + item.source);
        // Never more than the list declared for the file.
        request.maxBodyLength = std::max<int64_t>(item.size, 1);
        auto http = ZindleHttp::Request(std::move(request));
        std::weak_ptr<bool> alive = alive_;
        http->onResponse = [this, alive, i](ZindleHttp& reply) {
            if (alive.lock() && *alive.lock())
                OnDownloaded(i, reply);
        };
        currentReq_.push_back(http);
        return;
    }
}

void BundleCache::OnDownloaded(size_t index, ZindleHttp& http)
{
    currentReq_.erase(std::remove_if(currentReq_.begin(), currentReq_.end(),
                                     [&http](const std::shared_ptr<ZindleHttp>& h) { return h.get() == &http; }),
                      currentReq_.end());
    // SetConfig may have installed a shorter list while the request was running, so the index is
    // checked again.
    if (index >= items.size())
        return;
    Item& item = items[index];
    item.downloading = false;
    std::vector<uint8_t> bytes;
    if (http.bytes)
        bytes = *http.bytes;
    else if (http.text)
        bytes.assign(http.text->begin(), http.text->end());
    // The cheap length test comes first, so a digest is computed only for a body of the listed
    // size.
    bool ok = !http.errorMessage && bytes.size() == static_cast<size_t>(item.size) && CalcMD5String(bytes) == item.md5;
    if (ok) {
        std::error_code ec;
        fs::create_directories(cachePath, ec);
        // Written whole and synced before it takes the entry's name.
        ok = engine::AtomicFile::Write(fs::path(cachePath) / item.md5,
                                       std::span<const unsigned char>(bytes.data(), bytes.size()));
    }
    if (ok && !item.exists) {
        item.exists = true;
        --neededItems;
        neededSize -= item.size;
    } else if (!ok) {
        engine::Log::Warning("bundles: the download of \"" + item.fullName.substr(0, 60) + "\" was refused or failed");
    }
    if (neededItems == 0) {
        Tell(true);
    } else if (pauseDownload) {
        // After a pause, failure is reported once, by the last reply: with three requests running,
        // the first two replies stay silent.
        if (currentReq_.empty())
            Tell(false);
    } else if (!ok) {
        // This also uses up the completion, so the other chains start nothing new, though replies
        // still under way are stored if they match.
        Tell(false);
    } else if (completionHandler_ && static_cast<int>(currentReq_.size()) < neededItems) {
        // Running requests never need to outnumber missing items. With 8 missing and 6 running,
        // the first two successes each start another; the third leaves 5 missing and 5 running, so
        // none is added.
        StartDownload(index + 1);
    }
}

void BundleCache::PauseDownload()
{
    // Set before the aborts so that the replies they cause count as a pause, not as a failed
    // download.
    pauseDownload = true;
    for (auto& http : currentReq_)
        http->Abort();
}

std::string BundleCache::GetFilePath(size_t index) const
{
    // The path is given whether or not the file is there; an index out of range gives an empty
    // string.
    return index < items.size() ? cachePath + items[index].md5 : std::string();
}

std::optional<std::string> BundleCache::GetFilePath(std::string_view name) const
{
    auto it = itemLookup.find(std::string(name));
    if (it == itemLookup.end())
        return std::nullopt;
    return GetFilePath(it->second);
}

std::optional<std::vector<uint8_t>> BundleCache::LoadDataSync(std::string_view name) const
{
    std::optional<std::string> path = GetFilePath(name);
    if (!path)
        return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // An empty file gives an empty vector, distinct from the missing value for an unknown name or
    // a file that cannot be opened.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

namespace {

struct Slice {
    std::string md5;
    size_t size = 0;
};

// Writes each slice of the pack whose bytes have its item's MD5; -1 when
// the folder cannot be made or a file not written.
int WritePack(const std::string& folder, const std::vector<Slice>& slices, const std::vector<uint8_t>& pack)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return -1;
    int written = 0;
    size_t offset = 0;
    for (const Slice& slice : slices) {
        // The pack must hold every item's bytes it names.
        if (slice.size > pack.size() - offset)
            break;
        const std::vector<uint8_t> bytes(pack.begin() + static_cast<std::ptrdiff_t>(offset),
                                         pack.begin() + static_cast<std::ptrdiff_t>(offset + slice.size));
        // The offset moves on before the digest test, so a mismatched slice is skipped without
        // shifting those behind it. With sizes 10, 20 and 5 and a 32-byte pack, the third slice
        // finds only 2 bytes left and the loop stops.
        offset += slice.size;
        if (BundleCache::CalcMD5String(bytes) != slice.md5)
            continue;
        if (!engine::AtomicFile::Write(fs::path(folder) / slice.md5, std::span<const unsigned char>(bytes.data(), bytes.size())))
            return -1;
        ++written;
    }
    return written;
}

} // namespace

int BundleCache::PopulateFromPackData(const std::vector<uint8_t>& pack) const
{
    std::vector<Slice> slices;
    for (const Item& item : items)
        slices.push_back({item.md5, static_cast<size_t>(item.size)});
    const int written = WritePack(cachePath, slices, pack);
    if (written >= 0 && static_cast<size_t>(written) < items.size())
        engine::Log::Warning("bundles: the pack filled " + std::to_string(written) + " of " +
                             std::to_string(items.size()) + " files (the rest are not the list's)");
    return written;
}

Global::Waiter BundleCache::PopulateFromPackDataAsync(std::vector<uint8_t> pack, std::shared_ptr<std::atomic<int>> written) const
{
    auto done = std::make_shared<Global::Semaphore>();
    // The split works on copies: it touches no list state.
    std::vector<Slice> slices;
    for (const Item& item : items)
        slices.push_back({item.md5, static_cast<size_t>(item.size)});
    // The task owns everything it uses, so it does not depend on this object staying alive.
    engine::ThreadPool::Run([folder = cachePath, slices = std::move(slices), pack = std::move(pack), written, done] {
        const int n = WritePack(folder, slices, pack);
        if (written)
            written->store(n);
        // Released after the count is stored, so whoever acquires the handle can read the final
        // number.
        done->Release();
    });
    return done;
}

// The path is taken by value because the coroutine outlives the call. It reads items after its
// waits, so the cache must exist until it ends.
engine::Task BundleCache::PopulateFromResources(std::string packResourcePath, std::shared_ptr<std::atomic<int>> written)
{
    auto bytes = std::make_shared<std::optional<std::vector<uint8_t>>>();
    auto loaded = std::make_shared<Global::Semaphore>();
    engine::ThreadPool::Run([packResourcePath, bytes, loaded] {
        *bytes = engine::Resources::LoadBytes(packResourcePath);
        loaded->Release();
    });
    // Polling with TryAcquire lets frames go on while the pool thread reads.
    engine::WaitUntil read([loaded] { return loaded->TryAcquire(); });
    co_await read;
    if (!*bytes) {
        engine::Log::Warning("bundles: no pack \"" + packResourcePath + "\" among the packaged resources");
        if (written)
            written->store(-1);
        co_return;
    }
    std::vector<uint8_t> pack = std::move(**bytes);
    bytes->reset();
    // A private counter stands in when the caller gave none, as the check at the end needs the
    // result.
    auto count = written ? written : std::make_shared<std::atomic<int>>(0);
    Global::Waiter split = PopulateFromPackDataAsync(std::move(pack), count);
    engine::WaitUntil finished([split] { return split->TryAcquire(); });
    co_await finished;
    if (count->load() >= 0 && static_cast<size_t>(count->load()) < items.size())
        engine::Log::Warning("bundles: the pack filled " + std::to_string(count->load()) + " of " +
                             std::to_string(items.size()) + " files (the rest are not the list's)");
}

std::shared_ptr<const engine::AssetPack> BundleCache::LoadBundleSync(std::string_view name) const
{
    // The platform prefix is added here, so callers pass "fonts" to reach the item
    // "android/fonts".
    std::optional<std::string> path = GetFilePath(std::string(PLATFORM) + "/" + std::string(name));
    if (!path)
        return nullptr;
    std::string error;
    auto pack = engine::AssetPack::Open(*path, &error);
    if (!pack)
        engine::Log::Warning("bundles: " + error);
    return pack;
}

engine::AsyncResult<std::shared_ptr<const engine::AssetPack>> BundleCache::LoadBundleAsync(std::string_view name) const
{
    engine::AsyncResult<std::shared_ptr<const engine::AssetPack>> request;
    std::optional<std::string> path = GetFilePath(std::string(PLATFORM) + "/" + std::string(name));
    if (!path) {
        // An unknown name finishes the request before it is returned, with no pool work.
        request.Finish(nullptr, "no bundle \"" + std::string(name) + "\" in the list");
        return request;
    }
    engine::ThreadPool::Run([request, file = *path]() mutable {
        std::string error;
        auto pack = engine::AssetPack::Open(file, &error);
        engine::MainThread::Post([request, pack, error]() mutable { request.Finish(pack, pack ? std::string() : error); });
    });
    return request;
}

void BundleCache::LoadDataAsync(std::string_view name, std::function<void(std::optional<std::vector<uint8_t>>)> done) const
{
    auto bytes = std::make_shared<std::optional<std::vector<uint8_t>>>();
    // The path is looked up before the hand-off, so the pool thread never reads the list.
    std::optional<std::string> path = GetFilePath(name);
    MainThreadHandOff::Run(
        [bytes, path] {
            if (!path)
                return;
            std::ifstream in(*path, std::ios::binary);
            if (in)
                *bytes = std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
        },
        [bytes, done = std::move(done)] {
            if (done)
                done(std::move(*bytes));
        });
}

} // namespace korvan
