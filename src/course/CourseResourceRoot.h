#pragma once

#include <string>

namespace korvan {

// The resource root that every game-specific course resource path begins
// with: the text of the packaged resource "ResourceRoot" ("Korvan"). Read
// afresh on each call, so a change of content folder is seen at once.
class CourseResourceRoot {
public:
    // The root, without a trailing line ending; empty when the resource is
    // missing.
    static std::string Get();
    // The root followed by "/", or nothing when the root is empty.
    static std::string Prefix();
};

} // namespace korvan
