#pragma once

namespace korvan {

// Short and long haptic feedback through the focused view of the current
// activity; nothing happens when no view has the focus.
class ZindleHaptic {
public:
    static void Short();
    static void Long();
};

} // namespace korvan
