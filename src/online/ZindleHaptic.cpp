/*
 * Maps the short pulse to the platform's VIRTUAL_KEY effect and the long one to LONG_PRESS,
 * checking focus at each call.
 */
#include "online/ZindleHaptic.h"

#include "platform/Haptics.h"

namespace korvan {

void ZindleHaptic::Short()
{
    if (platform::Haptics::HasFocusedView())
        platform::Haptics::PerformHapticFeedback(platform::Haptics::VIRTUAL_KEY);
}

void ZindleHaptic::Long()
{
    if (platform::Haptics::HasFocusedView())
        platform::Haptics::PerformHapticFeedback(platform::Haptics::LONG_PRESS);
}

} // namespace korvan
