#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/CultureInfo.h"
#include "ui/FormatArg.h"

namespace korvan {

// The game's own composite formatting of translated texts: "{index}",
// "{index,alignment}" and "{index[,alignment]:format}" placeholders, with
// "{{" and "}}" for literal braces. The text is only ever read as data: it
// is never handed to printf or any other formatter, so a text from a table
// or a server cannot reach memory it should not.
//
// Number formats: "N"/"n" (grouped, default 2 decimals), "F"/"f" (fixed,
// default 2 decimals), "D"/"d" (integers, zero-padded to the precision),
// "X"/"x" (integers in hexadecimal), "G"/"g" or none (the shortest text),
// and custom patterns of "0", "#", "." and "," with literal text around
// them ("0m", "+0", "#,##0.0", "'x'0"). Midpoints round away from zero.
// Texts ignore the format. Alignment pads with spaces: to the left when
// positive, to the right when negative.
class CompositeFormat {
public:
    // Longest alignment and precision accepted; larger ones are bad placeholders.
    static constexpr int MAX_ALIGNMENT = 10000;
    static constexpr int MAX_PRECISION = 99;
    // Placeholder indexes at or beyond this are bad placeholders.
    static constexpr int MAX_INDEX = 1000000;

    // The text with every placeholder replaced; nullopt when the text is not
    // a well-formed composite format for these arguments (a stray brace, an
    // index without an argument, an unknown number format...).
    static std::optional<std::string> TryFormat(std::string_view format, std::span<const FormatArg> args,
                                                const CultureInfo& culture);

    // One value under one format ("N1", "0.0", "" ...); nullopt for a format
    // that does not apply to the value.
    static std::optional<std::string> FormatValue(const FormatArg& value, std::string_view format,
                                                  const CultureInfo& culture);
};

} // namespace korvan
