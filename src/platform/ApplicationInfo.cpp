/*
 * Holds four identity texts behind one mutex, starting from built-in defaults. Each getter and
 * setter takes the lock for itself, so single calls may come from different threads, but two
 * getters in a row can straddle another thread's change.
 */
#include "platform/ApplicationInfo.h"

#include <mutex>

namespace platform {

namespace {
// These serve both as starting values and as what Reset restores, so a default is changed only
// here.
constexpr const char* DEFAULT_PRODUCT = "Korvan";
constexpr const char* DEFAULT_VERSION = "0.1.0";
constexpr const char* DEFAULT_PACKAGE = "com.zindle.korvan";
constexpr const char* DEFAULT_PLATFORM = "Android";

std::mutex infoMutex;
std::string productName = DEFAULT_PRODUCT;
std::string version = DEFAULT_VERSION;
std::string packageName = DEFAULT_PACKAGE;
std::string platformName = DEFAULT_PLATFORM;
} // namespace

std::string ApplicationInfo::ProductName()
{
    std::lock_guard lock(infoMutex);
    // The copy is made while the lock is held; a reference would let the caller read the text
    // while a setter changes it.
    return productName;
}

std::string ApplicationInfo::Version()
{
    std::lock_guard lock(infoMutex);
    return version;
}

std::string ApplicationInfo::PackageName()
{
    std::lock_guard lock(infoMutex);
    return packageName;
}

std::string ApplicationInfo::PlatformName()
{
    std::lock_guard lock(infoMutex);
    return platformName;
}

void ApplicationInfo::SetProductName(std::string name)
{
    std::lock_guard lock(infoMutex);
    productName = std::move(name);
}

void ApplicationInfo::SetVersion(std::string v)
{
    std::lock_guard lock(infoMutex);
    version = std::move(v);
}

void ApplicationInfo::SetPackageName(std::string name)
{
    std::lock_guard lock(infoMutex);
    packageName = std::move(name);
}

void ApplicationInfo::SetPlatformName(std::string name)
{
    std::lock_guard lock(infoMutex);
    platformName = std::move(name);
}

void ApplicationInfo::Reset()
{
    // One lock covers all four assignments, so no setter can slip in between them.
    std::lock_guard lock(infoMutex);
    productName = DEFAULT_PRODUCT;
    version = DEFAULT_VERSION;
    packageName = DEFAULT_PACKAGE;
    platformName = DEFAULT_PLATFORM;
}

} // namespace platform
