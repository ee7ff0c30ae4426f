#pragma once

namespace platform::android::os {

// The build information of the device: its API level, read once (the
// desktop stand-in asks DeviceInfo).
class Build {
public:
    // Cached after the first successful read; a failing read throws and is
    // tried again on the next call.
    static int GetSdkVersion();
    // Forgets the cached value (tests).
    static void ResetCache();
};

} // namespace platform::android::os
