#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The bridge to the operating system's application framework: the share
// sheet, opening addresses (the store page), leaving to the home screen, the
// screen's sleep time-out and the system busy indicator.
//
// This is the desktop stand-in. It starts no program and no shell: a share
// is written to the outbox folder (engine::AppFolders::Data() / "outbox") as
// a JSON record of the send intent plus a copy of the picture; an opened
// address (http and https only) is appended to "opened-urls.txt" there and
// printed to standard output. Main thread.
class OsBridge {
public:
    // Intent flags of the share.
    static constexpr int FLAG_GRANT_READ_URI_PERMISSION = 0x1;
    static constexpr int FLAG_ACTIVITY_NEW_DOCUMENT = 0x80000;

    enum class ScreenSleep { SystemSetting, NeverSleep };
    enum class IndicatorStyle { Large, InversedLarge, Small, InversedSmall };

    static void SetScreenSleep(ScreenSleep sleep);
    static ScreenSleep screenSleep();

    static void SetActivityIndicatorStyle(IndicatorStyle style);
    static IndicatorStyle activityIndicatorStyle();
    static void StartActivityIndicator();
    static void StopActivityIndicator();
    static bool activityIndicatorShowing();

    // Opens the share chooser with a send intent: the text and subject, and
    // with an image path the picture as "image/jpeg" through the app's file
    // provider (authority: the package name + ".provider") with read
    // permission; without one the type is "text/plain". Returns the outbox
    // record written, or nullopt when the share could not be made (an image
    // that cannot be read, an outbox that cannot be written).
    static std::optional<std::filesystem::path> Share(std::string_view subject, std::string_view text,
                                                      const std::filesystem::path& imageFilePath);

    // Opens an address with the system. Only absolute http and https
    // addresses without white space or control characters are accepted;
    // anything else is refused (false).
    static bool OpenUrl(std::string_view url);
    static bool IsOpenableUrl(std::string_view url);

    // Sends the app to the system's home screen; the process keeps running.
    static void MoveTaskToBack();
    static int moveTaskToBackCount();

    static std::filesystem::path OutboxFolder();
    // Back to the start state (tests).
    static void Reset();
};

} // namespace platform
