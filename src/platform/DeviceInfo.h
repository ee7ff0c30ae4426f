#pragma once

#include <optional>

namespace platform {

// What the operating system tells of the device: UI mode, API level, screen
// orientation, display cut-out and memory size.
//
// This is the desktop stand-in. It answers as a phone without display
// cut-outs would (normal UI mode, API level 33, portrait, no cut-out) and
// reads the memory size from the machine. The setters change the answers
// for desktop runs and tests (a television, an older phone, a notch, a
// rotated screen, a failing query). Callable from any thread.
class DeviceInfo {
public:
    // The UI-mode service's mode types.
    static constexpr int UI_MODE_TYPE_NORMAL = 1;
    static constexpr int UI_MODE_TYPE_TELEVISION = 4;

    enum class ScreenOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4 };

    // Display cut-out safe insets in pixels.
    struct Insets {
        float left = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        float top = 0.0f;
        bool operator==(const Insets&) const = default;
    };

    static int CurrentModeType();
    // The operating system's API level. Throws std::runtime_error when the
    // query fails.
    static int SdkInt();
    static ScreenOrientation Orientation();
    // The safe insets of the focused window's display cut-out; nullopt when
    // the window has none (or a link of the query chain is missing).
    static std::optional<Insets> DisplayCutoutSafeInsets();
    // The device's memory in megabytes.
    static int SystemMemorySizeMB();

    static void SetCurrentModeType(int modeType);
    static void SetSdkInt(int level);
    static void SetSdkQueryFails(bool fails);
    static void SetOrientation(ScreenOrientation orientation);
    static void SetDisplayCutout(std::optional<Insets> insets);
    // nullopt reads the machine's memory again.
    static void SetSystemMemorySizeMB(std::optional<int> megabytes);
    // Back to the phone defaults.
    static void Reset();
};

} // namespace platform
