#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvan {

// UTF-8 text helpers shared by the file layer and the HTTP client.
class Utf8 {
public:
    // Appends the code point's UTF-8 bytes.
    static void Append(std::string& out, uint32_t cp);
    // The text with every invalid sequence (overlong forms, encoded
    // surrogates, code points past U+10FFFF, cut-short sequences) replaced by
    // one U+FFFD per maximal invalid part.
    static std::string Sanitise(std::string_view in);
    // The text without a leading UTF-8 byte-order mark.
    static std::string_view WithoutByteOrderMark(std::string_view text);
};

} // namespace korvan
