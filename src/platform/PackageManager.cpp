/*
 * Answers feature queries from two override sets first and from the device's mode second. Adding a
 * name takes it out of the removed set and the other way round, so a name is in at most one of
 * them. The sets are shared by all instances and guarded by one mutex.
 */
#include "platform/PackageManager.h"

#include <mutex>
#include <set>

#include "platform/DeviceInfo.h"

namespace platform::android::content::pm {

namespace {
std::mutex featureMutex;
std::set<std::string, std::less<>> added;
std::set<std::string, std::less<>> removed;
} // namespace

bool PackageManager::hasSystemFeature(std::string_view name) const
{
    std::lock_guard lock(featureMutex);
    if (removed.count(name))
        return false;
    if (added.count(name))
        return true;
    // Without an override, a television has leanback and no touchscreen, other modes the reverse;
    // any other name is absent.
    if (name == FEATURE_TOUCHSCREEN)
        return DeviceInfo::CurrentModeType() != DeviceInfo::UI_MODE_TYPE_TELEVISION;
    if (name == FEATURE_LEANBACK)
        return DeviceInfo::CurrentModeType() == DeviceInfo::UI_MODE_TYPE_TELEVISION;
    return false;
}

void PackageManager::AddSystemFeature(std::string name)
{
    std::lock_guard lock(featureMutex);
    if (auto it = removed.find(name); it != removed.end())
        removed.erase(it);
    added.insert(std::move(name));
}

void PackageManager::RemoveSystemFeature(std::string_view name)
{
    std::lock_guard lock(featureMutex);
    if (auto it = added.find(name); it != added.end())
        added.erase(it);
    removed.emplace(name);
}

void PackageManager::ResetSystemFeatures()
{
    std::lock_guard lock(featureMutex);
    added.clear();
    removed.clear();
}

} // namespace platform::android::content::pm
