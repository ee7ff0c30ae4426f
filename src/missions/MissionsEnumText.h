#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvan {

// The text form of the mission configuration's enumerations: the member
// name in exact case, or a decimal number (white space around it and a
// sign allowed) for any 32-bit value.
class MissionsEnumText {
public:
    static std::optional<int32_t> Parse(std::string_view text, std::span<const std::string_view> names)
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == text)
                return static_cast<int32_t>(i);
        while (!text.empty() && IsSpace(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && IsSpace(text.back()))
            text.remove_suffix(1);
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        if (text.empty() || text.front() == '+')
            return std::nullopt;
        int32_t value = 0;
        auto res = std::from_chars(text.data(), text.data() + text.size(), value);
        if (res.ec != std::errc() || res.ptr != text.data() + text.size())
            return std::nullopt;
        return value;
    }

    static std::string Name(int32_t value, std::span<const std::string_view> names)
    {
        if (value >= 0 && static_cast<size_t>(value) < names.size())
            return std::string(names[static_cast<size_t>(value)]);
        return std::to_string(value);
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
};

} // namespace korvan
