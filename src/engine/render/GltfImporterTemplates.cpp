// Template objects from read glTF files (see GltfImporter.h).

#include <map>

#include "engine/base/Log.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {

using Json = nlohmann::ordered_json;

// The template JSON of a node and its children (placement and the extras
// the object model reads); renderers are added to the built objects after.
Json NodeJson(const GltfImporter::Model& model, int index, std::string_view path)
{
    // Indexes the node table without a check, so the caller must pass a valid index; a null or
    // missing child index is not expected here.
    const GltfImporter::Node& node = model.nodes[static_cast<size_t>(index)];
    Json j = Json::object();
    j["name"] = node.name;
    if (node.extras.is_object()) {
        // Just these four keys are copied, so extras cannot replace the name or placement written
        // from the node itself.
        for (const char* key : {"active", "layer", "tag", "components"})
            if (node.extras.contains(key))
                j[key] = node.extras[key];
    } else if (!node.extras.is_null()) {
        // Extras of another kind, such as a bare string or number, cost a warning, and the node is
        // still built without them.
        Log::Warning("glTF \"" + std::string(path) + "\": extras of node \"" + node.name + "\" are not an object");
    }
    // The rotation is written x, y, z, w, while glm's quaternion constructor takes w first.
    j["transform"] = {{"position", {node.position.x, node.position.y, node.position.z}},
                      {"rotation", {node.rotation.x, node.rotation.y, node.rotation.z, node.rotation.w}},
                      {"scale", {node.scale.x, node.scale.y, node.scale.z}}};
    if (!node.children.empty()) {
        Json children = Json::array();
        for (int c : node.children)
            children.push_back(NodeJson(model, c, path));
        j["children"] = std::move(children);
    }
    return j;
}

// Walks the node tree and the built object tree side by side, recording each node's object under
// the node's index. Children are paired by position, so the objects must have their children in
// the order NodeJson wrote them.
void MapObjects(const GltfImporter::Model& model, int index, GameObject* go, std::vector<GameObject*>& objects)
{
    objects[static_cast<size_t>(index)] = go;
    const GltfImporter::Node& node = model.nodes[static_cast<size_t>(index)];
    for (size_t i = 0; i < node.children.size(); ++i)
        MapObjects(model, node.children[i], go->transform()->GetChild(i)->gameObject(), objects);
}

// "Props/Bench.v2.glb" gives "Bench": the name is cut at its first dot. Without a slash, npos + 1
// wraps to 0 and the whole path is taken as the name.
std::string FileTitle(std::string_view path)
{
    std::string_view name = path.substr(path.find_last_of('/') + 1);
    return std::string(name.substr(0, name.find('.')));
}

} // namespace

// Works in two passes: the hierarchy is built from JSON first, then renderers are added to the
// finished objects. Bones refer to other objects' transforms, and a joint may come later in the
// node list than the mesh that uses it.
GameObject* GltfImporter::BuildTemplate(const Model& model, std::string* error)
{
    const std::string source = "glTF \"" + model.path + "\"";
    if (model.roots.empty()) {
        if (error)
            *error = source + ": holds no node";
        return nullptr;
    }
    Json document;
    if (model.roots.size() == 1) {
        document = NodeJson(model, model.roots.front(), model.path);
    } else {
        // Several roots get a parent named after the file. Their order in "children" is what lets
        // the mapping below find root i as child i.
        document = {{"name", FileTitle(model.path)}, {"children", Json::array()}};
        for (int r : model.roots)
            document["children"].push_back(NodeJson(model, r, model.path));
    }
    GameObject* root = Templates::FromJson(document, source, error);
    if (!root)
        return nullptr;

    // Nodes that no root reaches keep a null entry and get no renderer.
    std::vector<GameObject*> objects(model.nodes.size(), nullptr);
    if (model.roots.size() == 1) {
        MapObjects(model, model.roots.front(), root, objects);
    } else {
        for (size_t i = 0; i < model.roots.size(); ++i)
            MapObjects(model, model.roots[i], root->transform()->GetChild(i)->gameObject(), objects);
    }

    // Made at the first sub-mesh without a material, then shared by all such sub-meshes of this
    // template.
    MaterialRef fallback;
    for (size_t i = 0; i < model.nodes.size(); ++i) {
        const Node& node = model.nodes[i];
        GameObject* go = objects[i];
        if (!go || node.mesh < 0)
            continue;
        const MeshRef& mesh = model.meshes[static_cast<size_t>(node.mesh)];
        std::vector<MaterialRef> materials;
        for (int m : model.meshMaterials[static_cast<size_t>(node.mesh)]) {
            if (m >= 0) {
                materials.push_back(model.materials[static_cast<size_t>(m)]);
            } else {
                if (!fallback)
                    fallback = std::make_shared<Material>("Lit");
                materials.push_back(fallback);
            }
        }
        if (node.skin >= 0) {
            const Skin& skin = model.skins[static_cast<size_t>(node.skin)];
            auto* smr = go->AddComponent<SkinnedMeshRenderer>();
            std::vector<Ref<Transform>> bones;
            // A joint without an object still adds an empty entry. Skipping it would shift the
            // later bones away from the joint numbers stored in the vertices.
            for (int j : skin.joints)
                bones.emplace_back(objects[static_cast<size_t>(j)] ? objects[static_cast<size_t>(j)]->transform() : nullptr);
            smr->SetBones(std::move(bones));
            // With no skeleton and joints {4, 5}, node 4 becomes the root bone; with no joints
            // either, none is set.
            const int rootBone = skin.skeleton >= 0 ? skin.skeleton : (skin.joints.empty() ? -1 : skin.joints.front());
            if (rootBone >= 0 && objects[static_cast<size_t>(rootBone)])
                smr->SetRootBone(objects[static_cast<size_t>(rootBone)]->transform());
            smr->SetSharedMesh(mesh);
            smr->SetSharedMaterials(std::move(materials));
        } else {
            go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
            go->AddComponent<MeshRenderer>()->SetSharedMaterials(std::move(materials));
        }
    }
    return root;
}

GameObject* GltfImporter::ReadTemplate(std::string_view path, std::string* error)
{
    std::shared_ptr<Model> model = LoadModel(std::string(path), error);
    return model ? BuildTemplate(*model, error) : nullptr;
}

GameObject* GltfImporter::LoadTemplate(std::string_view path, std::string* error)
{
    // The readers must be registered before Load, which needs them for these endings. Doing it on
    // each call makes this work without Install.
    Templates::SetFileReader(".glb", &GltfImporter::ReadTemplate);
    Templates::SetFileReader(".gltf", &GltfImporter::ReadTemplate);
    return Templates::Load(path, error);
}

} // namespace engine
