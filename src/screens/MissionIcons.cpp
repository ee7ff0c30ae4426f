/*
 * Turns a configured picture name into a packaged path through three checks in turn (plain name,
 * valid path, existing resource), and the first that fails gives an empty string.
 */
#include "screens/MissionIcons.h"

#include "engine/io/Resources.h"

namespace korvan {

bool MissionIcons::IsPlainName(std::string_view image)
{
    // The leading dot test also rules out "..", while rank.2 passes.
    if (image.empty() || image.size() > 64 || image.front() == '.')
        return false;
    for (char c : image) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

std::string MissionIcons::Path(std::string_view folder, std::string_view image)
{
    if (!IsPlainName(image))
        return {};
    std::string path = std::string(folder) + "/" + std::string(image) + ".png";
    if (!engine::Resources::IsValidPath(path) || !engine::Resources::Exists(path))
        return {};
    return path;
}

} // namespace korvan
