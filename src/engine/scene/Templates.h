#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/AsyncOperation.h"

namespace engine {

class GameObject;
class Scene;

// Template objects (object trees outside every scene, copied with
// Instantiate) read from packaged resources in the engine's JSON object-tree
// format:
//
//   {
//     "name": "Cone",                 text, default "GameObject"
//     "active": true,                 default true
//     "layer": "Props",               a layer name or number, default 0
//     "tag": "Obstacle",              default "Untagged"
//     "transform": {"position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1]},
//                                     rotation: Euler degrees [x, y, z] or a quaternion [x, y, z, w]
//     "components": [
//       {"type": "Spinner", "enabled": true, "fields": {"speed": 2.5, "target": "Top/Tip"}}
//     ],
//     "children": [ ...objects... ]
//   }
//
// Component types must be registered by name (ComponentRegistry::Register)
// and their fields by name (RegisterFields). Unknown keys, types, fields and
// bad values are errors that name the resource, the object path, the
// component and the field. Main thread only (except where noted).
class Templates {
public:
    // The template at a resource path, read once and kept; nullptr when it is
    // missing or bad (the reason in *error, and logged).
    static GameObject* Load(std::string_view path, std::string* error = nullptr);
    // Reads and parses on the thread pool, builds on the main thread; the
    // result is the template (kept like Load) or nullptr with the error.
    static AsyncResult<GameObject*> LoadAsync(std::string_view path);
    // Loads many templates without stalling a frame: every file is read
    // and parsed on the thread pool (with what it refers to, see
    // SetPrefetch), then the templates are built on the main thread in the
    // order given, a few per frame (see SetBuildBudget). The result holds
    // the templates that loaded, in that order (the others are logged and
    // left out); the same objects Load gives. Progress rises from 0 to 1
    // as files are read and built. Done at once when all are kept already.
    static AsyncResult<std::vector<GameObject*>> LoadAllAsync(std::vector<std::string> paths);
    // How many objects (a template counts its objects) the main thread
    // builds per frame for LoadAllAsync; at least one template a frame is
    // built. Counted in objects, not time, so that a session under the
    // stepped clock stays the same from run to run.
    static void SetBuildBudget(int objectsPerFrame);
    static int BuildBudget();
    static bool IsLoaded(std::string_view path);
    // Destroys a kept template (copies made from it stay).
    static void Unload(std::string_view path);
    // Destroys every kept template.
    static void Clear();

    // Builds a new template from a document (not kept by path); `source`
    // names it in errors.
    static GameObject* FromJson(const nlohmann::ordered_json& document, std::string_view source,
                                std::string* error = nullptr);
    // Builds the object trees of a document into a scene that is not
    // loaded (scene templates); false with the error when any is bad, and
    // then nothing is added.
    static bool BuildInto(Scene& scene, const nlohmann::ordered_json& objects, std::string_view source,
                          std::string* error = nullptr);
    // Writes an object tree in the same format (components of types
    // registered by name; references within the tree as paths).
    static nlohmann::ordered_json ToJson(const GameObject& root);

    // A reader of template files in another format, for paths ending in
    // `ending` (".glb"): Load and LoadAsync hand such paths to it (on the
    // main thread) and keep what it builds. It returns a new template or
    // nullptr with the reason in *error. Null removes the reader.
    using FileReader = GameObject* (*)(std::string_view path, std::string* error);
    static void SetFileReader(std::string_view ending, FileReader reader);
    // The same reader in two halves, so that LoadAsync and LoadAllAsync
    // read such files on the thread pool: `read` (any thread) reads and
    // decodes the file into data of its own (null with the reason in
    // *error), `build` (main thread) makes the template from that data.
    // Load runs both in one go. Null `read` removes the halves.
    using BackgroundRead = std::shared_ptr<const void> (*)(std::string_view path, std::string* error);
    using BuildFromRead = GameObject* (*)(const std::shared_ptr<const void>& data, std::string_view path,
                                          std::string* error);
    static void SetFileReader(std::string_view ending, BackgroundRead read, BuildFromRead build);

    // Reads, on the thread pool, what a JSON template being loaded in the
    // background refers to (meshes, materials), so that the main thread
    // finds it read; what it returns is kept until the template is built.
    // Null removes it.
    using Prefetch = std::shared_ptr<const void> (*)(const nlohmann::ordered_json& document);
    static void SetPrefetch(Prefetch prefetch);
    // Runs the prefetch on a document (a template, or a scene's with its
    // "objects"); null without one. Any thread.
    static std::shared_ptr<const void> ReadAhead(const nlohmann::ordered_json& document);
};

} // namespace engine
