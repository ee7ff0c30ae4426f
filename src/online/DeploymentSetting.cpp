/*
 * Takes a setting from the first of two sources that has it, trims it and checks its form, so that
 * callers get a well-formed value or none.
 */
#include "online/DeploymentSetting.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/base/Log.h"
#include "engine/io/AppFolders.h"

namespace korvan {

std::string DeploymentSetting::Trimmed(std::string text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // For "  ab" and a line end, first is 2 and last is 3, so the length is 3 - 2 + 1 = 2.
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::optional<std::string> DeploymentSetting::Read(const char* variable, const char* file,
                                                   bool (*valid)(std::string_view), std::string_view what,
                                                   std::string_view form)
{
    std::optional<std::string> value;
    std::string source;
    // An empty variable counts as unset and the file is tried. One holding only blanks does count:
    // it trims to "" and goes to the form check.
    if (const char* env = std::getenv(variable); env && *env) {
        value = Trimmed(env);
        source = variable;
    } else {
        const auto path = engine::AppFolders::Data() / file;
        if (std::ifstream in(path, std::ios::binary); in) {
            value = Trimmed(std::string(std::istreambuf_iterator<char>(in), {}));
            source = path.string();
        }
    }
    if (!value)
        return std::nullopt;
    if (!valid(*value)) {
        engine::Log::Warning(std::string(what) + " in " + source + " is not " + std::string(form) + "; ignored");
        return std::nullopt;
    }
    return value;
}

} // namespace korvan
