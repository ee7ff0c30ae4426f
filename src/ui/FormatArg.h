#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace korvan {

// One argument of a composite format ("{0}", "{1:N0}"): an integer, a
// floating-point number or a text. Built implicitly from any of them, so
// callers write Translation::Format("trick.combo", {multiplier}).
class FormatArg {
public:
    using Value = std::variant<int64_t, uint64_t, float, double, std::string>;

    template <std::signed_integral T>
    FormatArg(T v) : value_(static_cast<int64_t>(v))
    {
    }
    template <std::unsigned_integral T>
        requires(!std::same_as<T, bool>)
    FormatArg(T v) : value_(static_cast<uint64_t>(v))
    {
    }
    FormatArg(bool v) : value_(std::string(v ? "True" : "False")) {}
    FormatArg(float v) : value_(v) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(std::string v) : value_(std::move(v)) {}
    FormatArg(std::string_view v) : value_(std::string(v)) {}
    FormatArg(const char* v) : value_(std::string(v ? v : "")) {}

    const Value& value() const { return value_; }
    bool IsText() const { return std::holds_alternative<std::string>(value_); }

private:
    Value value_;
};

} // namespace korvan
