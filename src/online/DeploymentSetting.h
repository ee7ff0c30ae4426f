#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvan {

// A value a deployment sets without a rebuild (a service's key, an id):
// the environment variable when it is set, else the file of that name in
// the game's data folder, white space around it dropped. A value of the
// wrong form is ignored with a warning that says where it came from, never
// what it is.
struct DeploymentSetting {
    // `what` names the value in the warning ("attribution: the developer
    // key"); `form` says what it must be ("22 letters and digits").
    static std::optional<std::string> Read(const char* variable, const char* file, bool (*valid)(std::string_view),
                                           std::string_view what, std::string_view form);
    static std::string Trimmed(std::string text);
};

} // namespace korvan
