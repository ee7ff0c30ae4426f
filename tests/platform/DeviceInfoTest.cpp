/*
 * Checks that DeviceInfo begins with the defaults of a phone, gives back the values its setters
 * store in static state, and returns to the defaults on Reset.
 */
#include "platform/DeviceInfo.h"

#include <gtest/gtest.h>

#include <stdexcept>

using platform::DeviceInfo;

namespace {

TEST(DeviceInfo, AnswersAsAPhoneWithoutCutoutsUntilTold)
{
    // Other tests in the same process may have changed the static values, so the defaults are
    // certain only after a reset.
    DeviceInfo::Reset();
    EXPECT_EQ(DeviceInfo::CurrentModeType(), DeviceInfo::UI_MODE_TYPE_NORMAL);
    EXPECT_GE(DeviceInfo::SdkInt(), 28);
    EXPECT_EQ(DeviceInfo::Orientation(), DeviceInfo::ScreenOrientation::Portrait);
    EXPECT_FALSE(DeviceInfo::DisplayCutoutSafeInsets().has_value());
    EXPECT_GT(DeviceInfo::SystemMemorySizeMB(), 0);

    DeviceInfo::SetCurrentModeType(DeviceInfo::UI_MODE_TYPE_TELEVISION);
    DeviceInfo::SetSdkInt(26);
    DeviceInfo::SetOrientation(DeviceInfo::ScreenOrientation::LandscapeRight);
    DeviceInfo::SetDisplayCutout(DeviceInfo::Insets{1, 2, 3, 4});
    DeviceInfo::SetSystemMemorySizeMB(512);
    EXPECT_EQ(DeviceInfo::CurrentModeType(), DeviceInfo::UI_MODE_TYPE_TELEVISION);
    EXPECT_EQ(DeviceInfo::SdkInt(), 26);
    EXPECT_EQ(DeviceInfo::Orientation(), DeviceInfo::ScreenOrientation::LandscapeRight);
    EXPECT_EQ(DeviceInfo::DisplayCutoutSafeInsets(), (DeviceInfo::Insets{1, 2, 3, 4}));
    EXPECT_EQ(DeviceInfo::SystemMemorySizeMB(), 512);
    // This comes after the check for 26, because from here SdkInt throws and no longer gives the
    // stored number. Reset has to clear this switch as well.
    DeviceInfo::SetSdkQueryFails(true);
    EXPECT_THROW(DeviceInfo::SdkInt(), std::runtime_error);

    DeviceInfo::Reset();
    EXPECT_NO_THROW(DeviceInfo::SdkInt());
    EXPECT_EQ(DeviceInfo::CurrentModeType(), DeviceInfo::UI_MODE_TYPE_NORMAL);
}

} // namespace
