#pragma once

#include <string>

namespace platform {

// What the application says of itself: product name, version text, package
// name and the platform name servers know it by. The desktop build presents
// itself as the Android build, so servers hand it the same documents.
class ApplicationInfo {
public:
    static std::string ProductName();
    static std::string Version();
    static std::string PackageName();
    // "Android", or "iOS" on that platform.
    static std::string PlatformName();

    static void SetProductName(std::string name);
    static void SetVersion(std::string version);
    static void SetPackageName(std::string name);
    static void SetPlatformName(std::string name);
    // Back to the built-in values.
    static void Reset();
};

} // namespace platform
