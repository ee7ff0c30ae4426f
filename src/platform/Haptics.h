#pragma once

namespace platform {

// Haptic feedback of the view that has the focus in the current activity.
// Desktop stand-in: no motor; the requests are counted for tests.
class Haptics {
public:
    // The framework's feedback constants.
    static constexpr int LONG_PRESS = 0;
    static constexpr int VIRTUAL_KEY = 1;

    // Whether a view has the focus (true by default).
    static bool HasFocusedView();
    static void SetHasFocusedView(bool focused);

    // Asks the focused view for feedback; false when none has the focus.
    static bool PerformHapticFeedback(int feedbackConstant);

    static int Count(int feedbackConstant);
    static void Reset();
};

} // namespace platform
