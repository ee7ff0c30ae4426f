#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {

class GameObject;

// glTF 2.0 files (.glb, or .gltf with its data embedded) among the
// packaged resources, read as meshes and as template objects.
//
// Coordinates: glTF is right-handed, the engine left-handed with the same
// up (+y) and front (+z); the importer mirrors x (positions, normals,
// tangents, rotations, bind poses) and reverses the triangles' winding, so
// a model faces the same way in both.
//
// Meshes: a glTF mesh becomes one Mesh whose sub-meshes are its primitives
// (triangle and line lists; strips and fans are unrolled); primitives that
// share their vertex accessors share vertices. Channels: POSITION, NORMAL,
// TANGENT, TEXCOORD_0 and _1, COLOR_0 (8-bit, 16-bit or float; RGB gets
// alpha 1), JOINTS_0 with WEIGHTS_0 (weights normalised to sum 1); the
// bind poses come from the first skin a node uses it with.
//
// Templates: the scene's node tree becomes objects (one root holds several
// root nodes), each with the node's name and placement. A node's extras may
// give "layer" (name or number), "tag", "active" and "components" (as in
// template JSON). A node with a mesh gets a MeshFilter and MeshRenderer,
// with a skin a SkinnedMeshRenderer whose bones are the joints' objects.
// Materials: the base colour and its texture (pictures inside the file),
// "doubleSided", "alphaMode" BLEND as transparent, the shader from the
// extras' "shader" ("Lit" when absent) and any other Material JSON field
// in the extras.
class GltfImporter {
public:
    // One node of a file, in the engine's coordinates.
    struct Node {
        std::string name;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
        int mesh = -1;
        int skin = -1;
        std::vector<int> children;
        nlohmann::ordered_json extras;
    };
    struct Skin {
        std::string name;
        std::vector<int> joints;
        std::vector<glm::mat4> inverseBindMatrices;
        int skeleton = -1;
    };
    // A read file: its meshes, materials and pictures, nodes and skins.
    struct Model {
        std::string path;
        std::vector<std::shared_ptr<Mesh>> meshes;
        // Per mesh: the material index of each sub-mesh (-1: none).
        std::vector<std::vector<int>> meshMaterials;
        std::vector<MaterialRef> materials;
        std::vector<TextureRef> textures;
        std::vector<Node> nodes;
        std::vector<Skin> skins;
        std::vector<int> roots;
    };

    // Reads a file from bytes; nullptr with the reason in *error when it is
    // not glTF 2.0 or refers to data outside itself. `path` names it.
    static std::shared_ptr<Model> Read(const std::vector<uint8_t>& bytes, const std::string& path,
                                       std::string* error = nullptr);
    // Reads a packaged file (kept while anything uses its meshes).
    static std::shared_ptr<Model> LoadModel(const std::string& path, std::string* error = nullptr);

    // The Mesh loader: "Props/Bench.glb" (its first mesh) or
    // "Props/Bench.glb#Seat"; null (reason logged) when missing.
    static std::shared_ptr<Mesh> LoadMesh(const std::string& path);
    // Makes LoadMesh the engine's mesh loader (Mesh::Load) and glTF files
    // templates of Templates::Load and LoadAsync (paths ending ".glb" or
    // ".gltf"; the background loads read and decode them on the thread
    // pool), and has background template loads read their meshes and
    // materials ahead (TemplatePrefetch).
    static void Install();

    // The file's template object through Templates::Load (built once and
    // kept there); nullptr (reason in *error and logged) when it cannot be read.
    static GameObject* LoadTemplate(std::string_view path, std::string* error = nullptr);
    // A new template from a packaged file (not kept): Templates' reader.
    static GameObject* ReadTemplate(std::string_view path, std::string* error = nullptr);
    // Builds a new template from a read model (not kept).
    static GameObject* BuildTemplate(const Model& model, std::string* error = nullptr);
    // Forgets the read files (meshes and templates in use stay).
    static void ClearCache();
};

} // namespace engine
