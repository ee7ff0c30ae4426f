#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Intent.h"
#include "platform/PackageManager.h"

namespace platform::android::content {

// The application context: folders, package name and manager, starting
// activities. Desktop stand-in: the folders are engine::AppFolders' data,
// cache and external cache folders; a started activity is recorded, and one
// that views an http or https address opens it through the OS bridge.
class Context {
public:
    virtual ~Context() = default;

    void startActivity(const Intent& intent);
    std::string getPackageName() const;
    pm::PackageManager& getPackageManager();
    std::string getFilesDir() const;
    std::string getCacheDir() const;
    std::string getExternalCacheDir() const;

    // Intents started so far (oldest first), for tests and tools.
    const std::vector<Intent>& startedActivities() const { return started_; }
    void ClearStartedActivities() { started_.clear(); }

private:
    std::unique_ptr<pm::PackageManager> packageManager_;
    std::vector<Intent> started_;
};

} // namespace platform::android::content
