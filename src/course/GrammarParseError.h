#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace korvan {

// A grammar text that cannot be parsed. line is 1-based (0 when the fault is
// not tied to one line, such as a rule symbol used twice).
class GrammarParseError : public std::runtime_error {
public:
    GrammarParseError(size_t line, const std::string& message)
        : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + message : message), line_(line)
    {
    }

    size_t Line() const noexcept { return line_; }

private:
    size_t line_;
};

} // namespace korvan
