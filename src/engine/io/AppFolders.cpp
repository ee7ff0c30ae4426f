/*
 * Works out where the app's folders are and creates them on request. Each getter asks Base first,
 * which prefers the folder given to SetBase over the environment variable, and falls back to the
 * XDG or temporary folders. The answer is worked out anew on each call, so a changed base applies
 * from the next one.
 */
#include "engine/io/AppFolders.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include <unistd.h>

namespace engine {
namespace fs = std::filesystem;

namespace {
std::mutex folderMutex;
std::optional<fs::path> baseFolder;

constexpr const char* APP = "korvan";

fs::path FromEnv(const char* var, const fs::path& fallback)
{
    const char* v = std::getenv(var);
    // A relative path is ignored in favour of the fallback, as it would depend on the working
    // directory.
    return (v && *v == '/') ? fs::path(v) : fallback;
}

fs::path Home()
{
    const char* h = std::getenv("HOME");
    return (h && *h) ? fs::path(h) : fs::temp_directory_path();
}

std::optional<fs::path> Base()
{
    std::lock_guard lock(folderMutex);
    if (baseFolder)
        return baseFolder;
    if (const char* env = std::getenv("KORVAN_DATA_DIR"); env && *env)
        return fs::path(env);
    return std::nullopt;
}

fs::path Ensure(fs::path p)
{
    // A failure to create is not reported; the caller meets it when using the path.
    std::error_code ec;
    fs::create_directories(p, ec);
    return p;
}
} // namespace

void AppFolders::SetBase(const fs::path& base)
{
    std::lock_guard lock(folderMutex);
    std::error_code ec;
    // Made absolute now, so a later change of working directory does not move the folders.
    fs::path absolute = fs::absolute(base, ec);
    baseFolder = ec ? base : absolute;
}

void AppFolders::ResetBase()
{
    std::lock_guard lock(folderMutex);
    baseFolder.reset();
}

fs::path AppFolders::Data()
{
    if (auto b = Base())
        return Ensure(*b / "data");
    return Ensure(FromEnv("XDG_DATA_HOME", Home() / ".local/share") / APP);
}

fs::path AppFolders::Cache()
{
    if (auto b = Base())
        return Ensure(*b / "cache");
    return Ensure(FromEnv("XDG_CACHE_HOME", Home() / ".cache") / APP);
}

fs::path AppFolders::ExternalCache()
{
    if (auto b = Base())
        return Ensure(*b / "external-cache");
    return Ensure(FromEnv("XDG_CACHE_HOME", Home() / ".cache") / APP / "external");
}

fs::path AppFolders::Temp()
{
    if (auto b = Base())
        return Ensure(*b / "tmp");
    // The user id keeps users who share one temporary folder apart.
    return Ensure(fs::temp_directory_path() / (std::string(APP) + "-" + std::to_string(getuid())));
}

} // namespace engine
