#pragma once

#include <memory>

#include <nlohmann/json.hpp>

namespace engine {

// What a template document draws with, read ahead on a worker thread while
// the template or scene loads in the background (Templates::SetPrefetch):
// the meshes of its mesh filters and skinned renderers, the materials (with
// their pictures) of its renderers and the pictures of its UI images. The
// main thread then finds them in the mesh, material and picture caches and
// only builds objects.
class TemplatePrefetch {
public:
    // Reads what `document` refers to; the result keeps it loaded. Any
    // thread. Paths that cannot be read are left for the build to report.
    static std::shared_ptr<const void> Read(const nlohmann::ordered_json& document);
};

} // namespace engine
