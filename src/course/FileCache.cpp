#include "course/FileCache.h"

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
    cleaned_ = true;
    std::error_code ec;
    if (!std::filesystem::exists(cachePath_, ec))
        return;
    if (version_.empty()) {
        std::filesystem::remove_all(cachePath_, ec);
        return;
    }
    std::vector<std::filesystem::path> doomed;
    for (std::filesystem::directory_iterator it(cachePath_, ec), end; !ec && it != end; it.increment(ec)) {
        const auto& entry = *it;
        std::error_code typeError;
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

std::unique_ptr<std::fstream> FileCache::OpenWrite(const std::string& fileName) const
{
    if (!usable_ || !IsPlainName(fileName))
        return nullptr;
    std::error_code ec;
    std::filesystem::create_directories(GetPath(), ec);
    if (ec)
        return nullptr;
    const auto path = GetPath() / fileName;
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

bool FileCache::Load(const std::string& fileName, const std::function<bool(const std::vector<uint8_t>&)>& handler) const
{
    if (!usable_ || !IsPlainName(fileName))
        return false;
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
    std::ofstream out(GetPath() / fileName, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace korvan
