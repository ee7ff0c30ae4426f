#pragma once

#include <memory>

#include <nlohmann/json.hpp>

namespace engine {

// What a template document draws with, read ahead on a worker thread while
// the template loads in the background (Templates::SetPrefetch): the meshes
// of its mesh filters and skinned renderers and the materials (with their
// pictures) of its renderers. The main thread then finds them in the mesh
// and material caches and only builds objects.
class TemplatePrefetch {
public:
    // Reads what `document` refers to; the result keeps it loaded. Any
    // thread. Paths that cannot be read are left for the build to report.
    static std::shared_ptr<const void> Read(const nlohmann::ordered_json& document);
};

} // namespace engine
