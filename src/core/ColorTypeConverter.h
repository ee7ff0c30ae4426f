#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Color.h"

namespace korvan {

// Colours as hexadecimal text ("#RRGGBB"), for rich-text colour tags.
class ColorTypeConverter {
public:
    static constexpr const char* hex = "0123456789ABCDEF";

    // clamp01(f) × 255, truncated toward zero.
    static uint8_t ToByte(float f);
    // "#" and red, green and blue as two upper-case hexadecimal digits each;
    // alpha is not written.
    static std::string ToRGBHex(const engine::Color& colour);
    // Appends the same six digits without "#".
    static void AppendHex(std::string& text, const engine::Color& colour);
};

} // namespace korvan
