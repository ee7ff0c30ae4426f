#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The device's local-notification plug-in. Desktop stand-in: nothing is
// shown; the plug-in records what it is asked to schedule (and clears the
// record when asked to clear), so the schedule can be read back. It can be
// made unavailable (KORVAN_NOTIFICATIONS=off, or SetAvailable), as on a
// device without the plug-in.
class LocalNotificationsPlugin {
public:
    static constexpr const char* AVAILABLE_SETTING = "KORVAN_NOTIFICATIONS";

    struct Scheduled {
        int32_t id = 0;
        int64_t delayMilliseconds = 0;
        std::string title;
        std::string body;
        std::string smallIcon;
        std::string kind;
    };

    // A handle of the plug-in object; false when none can be made.
    static bool Create();
    static void SetActivityClassName(const std::string& name);
    static void ClearNotifications();
    static void SetNotification(int32_t id, int64_t delayMilliseconds, const std::string& title,
                                const std::string& body, const std::string& smallIcon, const std::string& kind);

    // What is scheduled now, in the order it was asked for.
    static const std::vector<Scheduled>& scheduled();
    static const std::string& activityClassName();
    static int clears();
    static void SetAvailable(bool available);
    static void Reset();
};

} // namespace platform
