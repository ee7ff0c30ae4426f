/*
 * Walks a JSON object tree with an explicit stack and loads the assets its components name,
 * gathering the shared pointers in one Held. The caller gets that as an opaque pointer, good only
 * for keeping the assets alive and letting them go. Entries of an unexpected shape are skipped
 * without a message.
 */
#include "engine/render/TemplatePrefetch.h"

#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {
using Json = nlohmann::ordered_json;

// Owning pointers raise the use count, so a purge that drops entries held by the cache alone, as
// the texture cache does, passes these by until the build has run.
struct Held {
    std::vector<std::shared_ptr<const Mesh>> meshes;
    std::vector<std::shared_ptr<const Material>> materials;
    std::vector<std::shared_ptr<const Texture>> pictures;
};

void ReadComponent(const Json& component, Held& held)
{
    const auto type = component.find("type");
    const auto fields = component.find("fields");
    // The string check must come before get_ref, which throws on another type.
    if (type == component.end() || !type->is_string() || fields == component.end() || !fields->is_object())
        return;
    const std::string& name = type->get_ref<const std::string&>();
    // SkinnedMeshRenderer is in both groups, since it names its mesh and its materials itself.
    const bool meshUser = name == "MeshFilter" || name == "SkinnedMeshRenderer";
    const bool materialUser = name == "MeshRenderer" || name == "SkinnedMeshRenderer";
    if (meshUser) {
        if (auto mesh = fields->find("mesh"); mesh != fields->end() && mesh->is_string())
            if (auto loaded = Mesh::Load(mesh->get<std::string>()))
                held.meshes.push_back(std::move(loaded));
    }
    if (name == "Image") {
        // No null test here: Texture::Load returns an object even for a missing file.
        if (auto picture = fields->find("texture"); picture != fields->end() && picture->is_string())
            held.pictures.push_back(Texture::Load(picture->get<std::string>()));
    }
    if (materialUser) {
        if (auto list = fields->find("materials"); list != fields->end() && list->is_array())
            for (const Json& entry : *list)
                if (entry.is_string())
                    if (auto loaded = Material::Load(entry.get<std::string>()))
                        held.materials.push_back(std::move(loaded));
    }
}
} // namespace

std::shared_ptr<const void> TemplatePrefetch::Read(const Json& document)
{
    auto held = std::make_shared<Held>();
    std::vector<const Json*> stack{&document};
    // A scene's document holds its object trees under "objects".
    if (auto objects = document.find("objects"); document.is_object() && objects != document.end() && objects->is_array()) {
        // The trees replace the root, so components beside "objects" are not read.
        stack.clear();
        for (const Json& tree : *objects)
            stack.push_back(&tree);
    }
    // Siblings come off last to first, which is harmless because the result has no order to keep.
    while (!stack.empty()) {
        const Json* node = stack.back();
        stack.pop_back();
        if (!node->is_object())
            continue;
        if (auto components = node->find("components"); components != node->end() && components->is_array())
            for (const Json& component : *components)
                if (component.is_object())
                    ReadComponent(component, *held);
        if (auto children = node->find("children"); children != node->end() && children->is_array())
            for (const Json& child : *children)
                stack.push_back(&child);
    }
    if (held->meshes.empty() && held->materials.empty() && held->pictures.empty())
        return nullptr;
    // The conversion to const void keeps Held's own deleter, so the vectors are still destroyed
    // properly.
    return held;
}

} // namespace engine
