#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Ref.h"

namespace engine {

class GameObject;
class Transform;

// The base of scene objects (GameObject) and their components. An object is
// owned by the engine: its scene, its parent or its game object. Game code
// holds plain pointers only for the moment and Ref<> for anything it keeps.
class Object {
public:
    // The suffix given to the name of an instantiated copy.
    static constexpr std::string_view CLONE_SUFFIX = "(Clone)";

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // A component's name is its game object's name.
    virtual const std::string& name() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }

    // Unique in the process, never reused.
    uint64_t instanceId() const { return instanceId_; }

    // True from the call of Destroy until the object is gone.
    bool IsDestroyPending() const { return destroyPending_; }

    // Destroys a game object (with its children and components) or a
    // component at the end of the current frame, after late work and
    // main-thread callbacks: hooks keep running on it until then, and
    // calling it from inside any hook is safe. With a delay, the object is
    // destroyed at the end of the first frame at least that many seconds of
    // game time later. nullptr and repeated calls are ignored; a Transform
    // cannot be destroyed on its own.
    static void Destroy(Object* object, float delaySeconds = 0.0f);
    template <class T>
    static void Destroy(const Ref<T>& ref, float delaySeconds = 0.0f)
    {
        Destroy(static_cast<Object*>(ref.Get()), delaySeconds);
    }

    // Keeps a root game object (or the root object of a component) across
    // scene loads. An object that has a parent is refused with a warning.
    static void DontDestroyOnLoad(Object* object);

protected:
    explicit Object(std::string name);

private:
    friend std::shared_ptr<detail::ObjectAnchor> detail::AnchorOf(const Object&);
    friend struct ObjectAccess;

    std::string name_;
    uint64_t instanceId_;
    mutable std::shared_ptr<detail::ObjectAnchor> anchor_;
    bool destroyPending_ = false;
};

// Options of Instantiate.
struct InstantiateOptions {
    // The copy's parent; nullptr places it at the root of the active scene.
    Transform* parent = nullptr;
    // With a parent: true keeps the original's world placement, false keeps
    // its local values (placed relative to the new parent).
    bool worldPositionStays = false;
    // Appends Object::CLONE_SUFFIX to the root copy's name.
    bool cloneSuffix = true;
    // World placement of the copy, set before its creation hooks run.
    std::optional<glm::vec3> position;
    std::optional<glm::quat> rotation;
};

// Makes a deep copy of an object tree (a template, or any scene object):
// names, active flags, layers, tags, local placement and every component with
// its registered fields; references among the copied objects point at the
// copies. The copy's creation hooks run at once when it is active in a loaded
// scene. Returns nullptr for nullptr.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, const InstantiateOptions& options);

} // namespace engine
