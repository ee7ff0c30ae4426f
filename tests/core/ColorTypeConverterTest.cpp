/*
 * Checks that colour channels are clamped, scaled to 255 and truncated, then written as upper-case
 * hex.
 */
#include "core/ColorTypeConverter.h"

#include <gtest/gtest.h>

#include <limits>

using korvan::ColorTypeConverter;

namespace {

TEST(ColorTypeConverter, HexTextOfColours)
{
    EXPECT_EQ(ColorTypeConverter::ToRGBHex({1.0f, 0.5f, 0.0f}), "#FF7F00"); // 127.5 truncates
    EXPECT_EQ(ColorTypeConverter::ToRGBHex({2.0f, -1.0f, 0.2f, 0.0f}), "#FF0033"); // clamped, alpha not written
    EXPECT_EQ(ColorTypeConverter::ToByte(std::numeric_limits<float>::quiet_NaN()), 0);
    // 0.999 * 255 is about 254.7, which truncates to 254.
    EXPECT_EQ(ColorTypeConverter::ToByte(0.999f), 254);

    std::string text = "<color=#";
    // Appends after the existing text without adding a "#" of its own.
    ColorTypeConverter::AppendHex(text, {0.0f, 0.0607843f, 1.0f});
    EXPECT_EQ(text, "<color=#000FFF");
}

} // namespace
