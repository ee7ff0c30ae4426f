/*
 * Keeps a focus flag and two request counters in process-wide atomics, so each single read or
 * write is indivisible across threads. A request is counted only while the flag is set, and Reset
 * puts flag and counters back together.
 */
#include "platform/Haptics.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<bool> focused{true};
std::atomic<int> longPresses{0};
std::atomic<int> virtualKeys{0};
} // namespace

bool Haptics::HasFocusedView()
{
    return focused.load();
}

void Haptics::SetHasFocusedView(bool value)
{
    focused.store(value);
}

bool Haptics::PerformHapticFeedback(int feedbackConstant)
{
    if (!focused.load())
        return false;
    if (feedbackConstant == LONG_PRESS)
        ++longPresses;
    else if (feedbackConstant == VIRTUAL_KEY)
        ++virtualKeys;
    // A constant with no counter still succeeds.
    return true;
}

int Haptics::Count(int feedbackConstant)
{
    if (feedbackConstant == LONG_PRESS)
        return longPresses.load();
    if (feedbackConstant == VIRTUAL_KEY)
        return virtualKeys.load();
    return 0;
}

void Haptics::Reset()
{
    focused.store(true);
    longPresses.store(0);
    virtualKeys.store(0);
}

} // namespace platform
