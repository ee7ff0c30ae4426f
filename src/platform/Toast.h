#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::android::widget {

// A short message over the app. Desktop stand-in: shown on the UI thread
// as a line on standard output, and kept for tests.
class Toast {
public:
    static constexpr int LENGTH_SHORT = 0;
    static constexpr int LENGTH_LONG = 1;
    static constexpr const char* CLASS_NAME = "android.widget.Toast";

    struct Shown {
        std::string text;
        int duration;
    };

    static void showText(std::string_view text, int duration);

    static std::vector<Shown> ShownToasts();
    static void ClearShownToasts();
};

} // namespace platform::android::widget
