/*
 * Reads the root folder name from a text resource and strips what an editor may add around it.
 */
#include "course/CourseResourceRoot.h"

#include "engine/Resources.h"

namespace korvan {

std::string CourseResourceRoot::Get()
{
    auto text = engine::Resources::LoadText("ResourceRoot");
    if (!text)
        return {};
    std::string root = std::move(*text);
    // A UTF-8 byte order mark would otherwise become part of each path built from the root.
    if (root.size() >= 3 && root.compare(0, 3, "\xEF\xBB\xBF") == 0)
        root.erase(0, 3);
    while (!root.empty() && (root.back() == '\n' || root.back() == '\r'))
        root.pop_back();
    return root;
}

std::string CourseResourceRoot::Prefix()
{
    std::string root = Get();
    if (!root.empty())
        root.push_back('/');
    return root;
}

} // namespace korvan
