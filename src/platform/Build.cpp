/*
 * Caches the device's API level in an atomic, with -1 meaning not read yet; threads racing on the
 * first call may each ask DeviceInfo.
 */
#include "platform/Build.h"

#include <atomic>

#include "platform/DeviceInfo.h"

namespace platform::android::os {

namespace {
std::atomic<int> sdkVersion{-1};
} // namespace

int Build::GetSdkVersion()
{
    int cached = sdkVersion.load();
    if (cached != -1)
        return cached;
    int level = DeviceInfo::SdkInt();
    sdkVersion.store(level);
    return level;
}

void Build::ResetCache()
{
    sdkVersion.store(-1);
}

} // namespace platform::android::os
