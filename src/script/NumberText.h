#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvan::script {

// Number text in the script's fixed culture ("en-AU": "." as the decimal point,
// "-" and "+" as signs, no group separators). White space around a number is allowed.
class NumberText {
public:
    // An optionally signed decimal integer that fits in 32 bits.
    static bool ParseInt(std::u16string_view text, int32_t& value);
    // An optionally signed decimal number with an optional exponent, or "Infinity",
    // "-Infinity" or "NaN" (the texts FormatFloat writes for them). Out-of-range
    // values round to an infinity or to zero as IEEE single precision does.
    static bool ParseFloat(std::u16string_view text, float& value);

    static std::u16string FormatInt(int64_t value);
    // The shortest decimal text that reads back as the same value.
    static std::u16string FormatFloat(float value);
    static std::u16string FormatDouble(double value);
    // The double nearest to the shortest decimal text of a float (so 0.1f gives 0.1).
    static double FloatToDecimalDouble(float value);
};

} // namespace korvan::script
