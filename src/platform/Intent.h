#pragma once

#include <string>
#include <vector>

#include "platform/Bundle.h"

namespace platform::android::content {

// An intent: an action, an optional data address, categories, a target
// package and extras. On the desktop the launch intent comes from the
// command line (a deep link) or from tests.
struct Intent {
    static constexpr const char* ACTION_MAIN = "android.intent.action.MAIN";
    static constexpr const char* ACTION_VIEW = "android.intent.action.VIEW";
    static constexpr const char* ACTION_SEND = "android.intent.action.SEND";
    static constexpr const char* CATEGORY_HOME = "android.intent.category.HOME";
    static constexpr const char* CATEGORY_LAUNCHER = "android.intent.category.LAUNCHER";

    std::string action;
    // The data address (a deep link), empty when none.
    std::string data;
    std::vector<std::string> categories;
    std::string package;
    int flags = 0;
    os::Bundle extras;

    Intent() = default;
    explicit Intent(std::string actionName) : action(std::move(actionName)) {}

    Intent& addCategory(std::string category)
    {
        categories.push_back(std::move(category));
        return *this;
    }
    Intent& setPackage(std::string name)
    {
        package = std::move(name);
        return *this;
    }
    const std::string& getDataString() const { return data; }
    const os::Bundle& getExtras() const { return extras; }
};

} // namespace platform::android::content
