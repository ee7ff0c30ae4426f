#pragma once

#include <stdexcept>
#include <string>

namespace korvan::script {

// The one error type of the script language: raised by the compiler (tokenizing,
// parsing, folding, emitting) and by the virtual machine, with a fixed English message.
class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace korvan::script
