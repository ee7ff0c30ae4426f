/*
 * Keeps the root address of the document server and joins paths to it. The override, guarded by a
 * mutex, has three states: unset asks the environment, empty means offline, and any other text is
 * the root.
 */
#include "online/ConfigStorage.h"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace korvan {

namespace {
std::mutex storageMutex;
std::optional<std::string> rootOverride;

// Only the scheme test ignores case; the address keeps its spelling. Blanks and control characters
// are refused, and a missing final "/" is added.
std::optional<std::string> Normalise(std::string_view address)
{
    std::string lower;
    for (char c : address.substr(0, 8))
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (!lower.starts_with("http://") && !lower.starts_with("https://"))
        return std::nullopt;
    for (char c : address) {
        if (static_cast<unsigned char>(c) <= ' ')
            return std::nullopt;
    }
    std::string root(address);
    if (root.back() != '/')
        root.push_back('/');
    return root;
}
} // namespace

std::string ConfigStorage::Root()
{
    std::lock_guard lock(storageMutex);
    if (rootOverride)
        return *rootOverride;
    const char* env = std::getenv(ENVIRONMENT_VARIABLE);
    if (!env || !*env)
        return {};
    // A malformed variable counts as offline.
    return Normalise(env).value_or(std::string());
}

std::string ConfigStorage::Resolve(std::string_view path)
{
    std::string root = Root();
    if (root.empty())
        return {};
    // The root already ends in "/", so leading slashes would double it.
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    return root + std::string(path);
}

bool ConfigStorage::SetRoot(std::string_view address)
{
    auto root = Normalise(address);
    if (!root)
        return false;
    std::lock_guard lock(storageMutex);
    rootOverride = *root;
    return true;
}

void ConfigStorage::SetOffline()
{
    std::lock_guard lock(storageMutex);
    rootOverride = std::string();
}

void ConfigStorage::Reset()
{
    std::lock_guard lock(storageMutex);
    rootOverride.reset();
}

} // namespace korvan
