#pragma once

#include <cstdint>

#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"

namespace engine {

// Placement of a game object: parent, ordered children and local position,
// rotation and scale. Axes: +x right, +y up, +z forward. Euler angles are in
// degrees and applied Z first, then X, then Y. Every object has exactly one,
// made with it; it cannot be added or destroyed on its own.
class Transform final : public Component {
public:
    // Grows whenever any transform moves or re-parents, or an object's layer
    // changes; equal values mean nothing moved in between.
    static uint64_t ChangeStamp() { return changeStamp_; }
    // A change the moved list below does not tell (an object's layer).
    static void NoteChange()
    {
        ++changeStamp_;
        ++structureStamp_;
    }
    // Grows at every re-parenting and layer change: what mirrors placements
    // looks at everything again when it moved.
    static uint64_t StructureStamp() { return structureStamp_; }

    // What mirrors placements (the physics world's bodies and colliders)
    // watches the transforms it mirrors: a watched transform whose world
    // placement changed (its own or an ancestor's) is listed once, until
    // TakeMoved hands the list over. Calls nest (one per mirror).
    void Watch();
    void Unwatch();
    // The watched transforms that moved since the last call, each once, with
    // their world placement brought up to date.
    static std::vector<Transform*> TakeMoved();

    ~Transform() override;

    Transform* parent() const { return parent_; }
    // Keeps the world placement by default; with worldPositionStays false
    // the local values are kept. An object moved under a parent joins the
    // parent's scene (or becomes a template under a template); nullptr makes
    // it a root of its current scene. A parent inside the object's own
    // subtree is refused with an error.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root() const;

    size_t childCount() const { return children_.size(); }
    Transform* GetChild(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* other) const; // true for itself too
    void DetachChildren();

    // The child of that name, or the descendant at a path "a/b/c", inactive
    // ones included; nullptr when there is none.
    Transform* Find(std::string_view nameOrPath) const;

    glm::vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(const glm::vec3& p);
    glm::quat localRotation() const { return localRotation_; }
    void SetLocalRotation(const glm::quat& q);
    glm::vec3 localScale() const { return localScale_; }
    void SetLocalScale(const glm::vec3& s);
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 position() const;
    void SetPosition(const glm::vec3& p);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& q);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);
    // The world scale, exact without rotated non-uniform scales in the parents.
    glm::vec3 lossyScale() const;

    glm::vec3 forward() const;
    glm::vec3 right() const;
    glm::vec3 up() const;
    // Turns the object so that its forward axis points along `direction`.
    void SetForward(const glm::vec3& direction);

    const glm::mat4& localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;

    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const; // rotation only
    glm::vec3 TransformVector(const glm::vec3& v) const;    // rotation and scale
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformDirection(const glm::vec3& d) const;
    glm::vec3 InverseTransformVector(const glm::vec3& v) const;

    enum class Space { Self, World };
    void Translate(const glm::vec3& offset, Space relativeTo = Space::Self);
    void Rotate(const glm::vec3& eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(const glm::vec3& axis, float degrees, Space relativeTo = Space::Self);
    void RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees);
    // Points the forward axis at the target, the up axis towards worldUp.
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});
    void LookAt(const Transform& target, const glm::vec3& worldUp = {0, 1, 0});

private:
    friend class GameObject;
    friend struct GameObjectAccess;

    Transform();

    // Counts every change of any transform's placement or hierarchy (and of
    // any object's layer), so that what mirrors them (physics) can tell
    // cheaply that nothing moved since it last looked.
    static inline uint64_t changeStamp_ = 0;
    static inline uint64_t structureStamp_ = 0;
    static std::vector<Transform*>& Moved();
    void List();

    void MarkDirty();
    void UpdateWorld() const;
    void RemoveChild(Transform* child);

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};

    mutable glm::mat4 localToWorld_{1.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable bool dirty_ = true;
    // A watched transform that is dirty is listed (its descendants are
    // dirty with it, so a later change that stops at it loses nothing).
    int watchers_ = 0;
    bool listed_ = false;
};

} // namespace engine
