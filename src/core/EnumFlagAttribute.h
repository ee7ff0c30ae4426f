#pragma once

#include <string>
#include <utility>

namespace korvan {

// Marks an enumeration field for an editor to show as a set of flags,
// optionally under a display name (the game itself reads nothing of it).
struct EnumFlagAttribute {
    std::string enumName;

    EnumFlagAttribute() = default;
    explicit EnumFlagAttribute(std::string name) : enumName(std::move(name)) {}
};

} // namespace korvan
