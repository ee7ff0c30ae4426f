#pragma once

#include <string>
#include <string_view>

namespace korvan {

// The packaged pictures of missions and ranks, named by the configuration's
// "image" (which a downloaded patch may set): only a plain file name inside
// the icon folder is looked up, so no name reaches another folder.
class MissionIcons {
public:
    // "<folder>/<image>.png" when the image is a plain name and such a
    // picture is packaged; empty otherwise.
    static std::string Path(std::string_view folder, std::string_view image);
    // Whether the name is one file name (letters, digits, '_', '-', '.',
    // not starting with '.').
    static bool IsPlainName(std::string_view image);
};

} // namespace korvan
