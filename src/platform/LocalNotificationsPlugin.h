#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The device's local-notification plug-in. Desktop stand-in: nothing is
// shown; the plug-in keeps what it is asked to schedule, as the device
// would, in a small file of the app's data folder ("notifications.json",
// rewritten whole through a temporary file and a rename on every change),
// and clears it when asked to clear. The first plug-in object of a process
// reads the file back, leaving out what has already fired; a damaged file
// reads as nothing scheduled. It can be made unavailable
// (KORVAN_NOTIFICATIONS=off, or SetAvailable), as on a device without the
// plug-in.
class LocalNotificationsPlugin {
public:
    static constexpr const char* AVAILABLE_SETTING = "KORVAN_NOTIFICATIONS";
    static constexpr const char* FILE_NAME = "notifications.json";
    // What the stand-in keeps at most: notifications (later ones are
    // dropped), bytes of each text, and bytes of the file it reads back.
    static constexpr size_t MAX_KEPT = 32;
    static constexpr size_t MAX_TEXT_BYTES = 512;
    static constexpr size_t MAX_FILE_BYTES = 64 * 1024;

    struct Scheduled {
        int32_t id = 0;
        int64_t delayMilliseconds = 0;
        std::string title;
        std::string body;
        std::string smallIcon;
        std::string kind;
        // When it fires: milliseconds since 1970-01-01 UTC (the calendar
        // clock when it was scheduled, plus the delay).
        int64_t fireAtUnixMilliseconds = 0;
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
    // The file the schedule is kept in.
    static std::filesystem::path FilePath();
    static void SetAvailable(bool available);
    // A fresh device: nothing scheduled, the file removed.
    static void Reset();
};

} // namespace platform
