#pragma once

#include <string>
#include <string_view>

namespace platform::android::content::pm {

// The package manager's feature query. The desktop stand-in reports the
// features a phone has, plus "android.software.leanback" on a television
// (see DeviceInfo), and whatever a test adds.
class PackageManager {
public:
    static constexpr const char* FEATURE_LEANBACK = "android.software.leanback";
    static constexpr const char* FEATURE_TOUCHSCREEN = "android.hardware.touchscreen";

    bool hasSystemFeature(std::string_view name) const;

    static void AddSystemFeature(std::string name);
    static void RemoveSystemFeature(std::string_view name);
    static void ResetSystemFeatures();
};

} // namespace platform::android::content::pm
