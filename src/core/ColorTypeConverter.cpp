/*
 * Turns colour channels into hexadecimal digits; ToRGBHex builds on AppendHex, so both share
 * ToByte's clamping.
 */
#include "core/ColorTypeConverter.h"

#include <cmath>

namespace korvan {

uint8_t ColorTypeConverter::ToByte(float f)
{
    if (!(f > 0.0f)) // also NaN
        return 0;
    if (f >= 1.0f)
        return 255;
    // Truncates rather than rounds: 0.5 gives 127, written as 7F.
    return static_cast<uint8_t>(f * 255.0f);
}

void ColorTypeConverter::AppendHex(std::string& text, const engine::Color& colour)
{
    for (float channel : {colour.r, colour.g, colour.b}) {
        uint8_t b = ToByte(channel);
        text.push_back(hex[b >> 4]);
        text.push_back(hex[b & 0x0F]);
    }
}

std::string ColorTypeConverter::ToRGBHex(const engine::Color& colour)
{
    std::string text = "#";
    text.reserve(7);
    AppendHex(text, colour);
    return text;
}

} // namespace korvan
