/*
 * Converts between dotted version text and its numeric parts, where -1 marks a part that was not
 * given.
 */
#include "missions/ConfigVersion.h"

#include <charconv>

namespace korvan {

std::optional<ConfigVersion> ConfigVersion::Parse(std::string_view text)
{
    int32_t parts[4] = {-1, -1, -1, -1};
    int count = 0;
    size_t pos = 0;
    while (true) {
        if (count == 4)
            return std::nullopt;
        const size_t dot = text.find('.', pos);
        const std::string_view piece = text.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
        // Also catches a trailing dot: in "1.5." the last piece starts at the end of the text and
        // is empty.
        if (piece.empty())
            return std::nullopt;
        for (char c : piece)
            if (c < '0' || c > '9')
                return std::nullopt;
        int32_t value = 0;
        auto res = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // Digits alone can still overflow: 2147483648 fails here.
        if (res.ec != std::errc() || res.ptr != piece.data() + piece.size())
            return std::nullopt;
        parts[count++] = value;
        if (dot == std::string_view::npos)
            break;
        pos = dot + 1;
    }
    // A lone "7" is rejected, while "1.5" gives {1, 5, -1, -1}.
    if (count < 2)
        return std::nullopt;
    return ConfigVersion{parts[0], parts[1], parts[2], parts[3]};
}

std::string ConfigVersion::ToString() const
{
    std::string out = std::to_string(major) + "." + std::to_string(minor);
    // Revision is written only after a build, so positions keep their meaning when read back.
    if (build >= 0) {
        out += "." + std::to_string(build);
        if (revision >= 0)
            out += "." + std::to_string(revision);
    }
    return out;
}

} // namespace korvan
