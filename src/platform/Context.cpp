/*
 * Records started intents and answers folder and package queries by forwarding to the app-wide
 * helpers, with its own state limited to the intent list and a package manager made on demand.
 */
#include "platform/Context.h"

#include "engine/io/AppFolders.h"
#include "platform/ApplicationInfo.h"
#include "platform/OsBridge.h"

namespace platform::android::content {

void Context::startActivity(const Intent& intent)
{
    // Recorded before the action is looked at, so intents that open nothing are listed too.
    started_.push_back(intent);
    if (intent.action == Intent::ACTION_VIEW && !intent.data.empty())
        OsBridge::OpenUrl(intent.data);
}

std::string Context::getPackageName() const
{
    return ApplicationInfo::PackageName();
}

pm::PackageManager& Context::getPackageManager()
{
    // Made at the first call; the reference stays valid as long as this context lives.
    if (!packageManager_)
        packageManager_ = std::make_unique<pm::PackageManager>();
    return *packageManager_;
}

std::string Context::getFilesDir() const
{
    return engine::AppFolders::Data().string();
}

std::string Context::getCacheDir() const
{
    return engine::AppFolders::Cache().string();
}

std::string Context::getExternalCacheDir() const
{
    return engine::AppFolders::ExternalCache().string();
}

} // namespace platform::android::content
