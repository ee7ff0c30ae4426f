/*
 * Keeps named files in one version folder and clears out other versions when the object is made.
 * The constructor checks both names before it builds any path, and the file methods check the file
 * name again, so no joined path can climb out of the folder. Failures come back as null, false or
 * a log line.
 */
#include "course/FileCache.h"

#include "engine/base/Log.h"
#include "engine/io/AtomicFile.h"

#include <system_error>

#include "engine/base/Log.h"
#include "engine/io/AppFolders.h"

namespace korvan {

bool FileCache::IsPlainName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == ':' || c == '\0')
            return false;
    }
    return true;
}

FileCache::FileCache(std::string name, std::string version) : name_(std::move(name)), version_(std::move(version))
{
    // An empty version is allowed: files then lie directly in the cache's own folder.
    usable_ = IsPlainName(name_) && (version_.empty() || IsPlainName(version_));
    if (!usable_) {
        engine::Log::Error("FileCache: refused the cache name \"" + name_ + "\" / \"" + version_ + "\"");
        return;
    }
    cachePath_ = engine::AppFolders::Cache() / name_;
    Clean();
}

std::filesystem::path FileCache::GetPath() const
{
    return cachePath_ / version_;
}

void FileCache::Clean()
{
    if (cleaned_ || !usable_)
        return;
    // Set before the work, so a deletion that fails is not tried again by this object.
    cleaned_ = true;
    std::error_code ec;
    if (!std::filesystem::exists(cachePath_, ec))
        return;
    // Without a version nothing marks contents as current, so the whole folder goes each time such
    // a cache is made.
    if (version_.empty()) {
        std::filesystem::remove_all(cachePath_, ec);
        return;
    }
    // Paths are gathered first because deleting entries during a directory walk leaves it
    // unspecified what the iterator still visits.
    std::vector<std::filesystem::path> doomed;
    for (std::filesystem::directory_iterator it(cachePath_, ec), end; !ec && it != end; it.increment(ec)) {
        const auto& entry = *it;
        std::error_code typeError;
        // With version "3", folder "2" and a plain file called "3" are both doomed; only the
        // folder "3" stays.
        if (entry.is_directory(typeError)) {
            if (entry.path().filename() != version_)
                doomed.push_back(entry.path());
        } else {
            doomed.push_back(entry.path());
        }
    }
    for (const auto& path : doomed) {
        std::error_code removeError;
        std::filesystem::remove_all(path, removeError);
    }
}

namespace {
// A cache entry that is not a file (a folder, a device) is cleared, and the
// entry rebuilt: a cache never stops the game.
void ClearObstacle(const std::filesystem::path& path)
{
    if (engine::AtomicFile::IsFileOrMissing(path))
        return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    engine::Log::Warning("cache: " + path.string() + " is not a file; " +
                         (ec ? "it cannot be removed (" + ec.message() + ")" : std::string("cleared and rebuilt")));
}
} // namespace

std::unique_ptr<std::fstream> FileCache::OpenWrite(const std::string& fileName) const
{
    if (!usable_ || !IsPlainName(fileName))
        return nullptr;
    std::error_code ec;
    std::filesystem::create_directories(GetPath(), ec);
    if (ec)
        return nullptr;
    const auto path = GetPath() / fileName;
    ClearObstacle(path);
    // Opening with in and out together fails on a missing file, so an empty one is created first.
    if (!std::filesystem::exists(path, ec)) {
        std::ofstream create(path, std::ios::binary);
        if (!create)
            return nullptr;
    }
    auto stream = std::make_unique<std::fstream>(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!*stream)
        return nullptr;
    return stream;
}

// The result is the handler's own answer once the file opens, so false can also mean it refused
// the bytes; an empty file reaches it as an empty vector.
bool FileCache::Load(const std::string& fileName, const std::function<bool(const std::vector<uint8_t>&)>& handler) const
{
    if (!usable_ || !IsPlainName(fileName))
        return false;
    ClearObstacle(GetPath() / fileName);
    std::ifstream in(GetPath() / fileName, std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return handler(bytes);
}

void FileCache::Store(const std::string& fileName, const std::vector<uint8_t>& bytes) const
{
    if (!usable_ || !IsPlainName(fileName))
        return;
    std::error_code ec;
    std::filesystem::create_directories(GetPath(), ec);
    // Replaced whole, once the new bytes are on the disk.
    if (!engine::AtomicFile::Write(GetPath() / fileName, std::span<const unsigned char>(bytes.data(), bytes.size())))
        engine::Log::Warning("cache: " + (GetPath() / fileName).string() + " cannot be written");
}

} // namespace korvan
