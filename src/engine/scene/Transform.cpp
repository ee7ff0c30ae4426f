/*
 * Keeps each object's local position, rotation and scale as the source of truth and derives the
 * world matrix and world rotation from them on demand. Setters write local values and mark the
 * subtree dirty through MarkDirty; world getters go through UpdateWorld, which refreshes dirty
 * ancestors first. World setters convert their argument through the parent into local values.
 * Watched transforms that become dirty also enter one process-wide list, which TakeMoved empties.
 * That list and the change stamps are plain static state without locking.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/GameObject.h"
#include "engine/base/Log.h"
#include "engine/base/Quaternion.h"
#include "engine/scene/Scene.h"
#include "engine/scene/internal/Runtime.h"

namespace engine {

Transform::Transform() { receivesHooks_ = false; }

Transform::~Transform()
{
    // The shared list holds raw pointers, so an entry left behind would make TakeMoved touch freed
    // memory. The flag spares the search for transforms that are not listed.
    if (listed_) {
        auto& moved = Moved();
        const auto it = std::find(moved.begin(), moved.end(), this);
        if (it != moved.end())
            moved.erase(it);
    }
}

std::vector<Transform*>& Transform::Moved()
{
    // Kept to the end of the process: transforms freed at exit still look.
    static auto* moved = new std::vector<Transform*>();
    return *moved;
}

void Transform::List()
{
    if (listed_)
        return;
    listed_ = true;
    Moved().push_back(this);
}

void Transform::Watch()
{
    // MarkDirty stops at a transform that is already dirty, so one that is dirty when watching
    // starts would not be reported by later changes. A newly made transform starts dirty and is
    // therefore listed at once.
    ++watchers_;
    if (dirty_)
        List();
}

void Transform::Unwatch()
{
    // An entry already in the moved list stays there, so TakeMoved can still return a transform
    // that nobody watches any more.
    if (watchers_ > 0)
        --watchers_;
}

std::vector<Transform*> Transform::TakeMoved()
{
    std::vector<Transform*> moved;
    // Swapping leaves the shared list empty while this batch is handled, and the cleared flags let
    // the same transforms be listed again afterwards.
    moved.swap(Moved());
    for (Transform* t : moved) {
        t->listed_ = false;
        // Clean again, so that the next change that reaches it lists it.
        t->UpdateWorld();
    }
    return moved;
}

Transform* Transform::root() const
{
    const Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return const_cast<Transform*>(t);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays)
{
    if (newParent == parent_)
        return;
    GameObject* go = gameObject();
    // IsChildOf is true for the transform itself, so this refuses self-parenting as well as
    // cycles. A cycle would make the parent walks in root and UpdateWorld endless.
    if (newParent && newParent->IsChildOf(this)) {
        Log::Error("Transform::SetParent: \"" + newParent->name() + "\" lies under \"" + go->name() +
                   "\" and cannot become its parent");
        return;
    }
    if (GameObjectAccess::dying(*go) || (newParent && GameObjectAccess::dying(*newParent->gameObject()))) {
        Log::Error("Transform::SetParent: \"" + go->name() + "\" or its new parent is being destroyed");
        return;
    }
    // World values are read while the old parent is still attached; after the detach they would be
    // computed without it.
    const glm::vec3 worldPos = position();
    const glm::quat worldRot = rotation();
    const glm::vec3 worldScale = lossyScale();

    // Counted only after the refusals above, so a rejected call leaves the structure stamp
    // unchanged.
    ++structureStamp_;
    if (parent_)
        GameObjectAccess::DetachFromParent(*parent_, *this);
    else if (go->scene())
        SceneAccess::RemoveRoot(*go->scene(), go);

    // Without a new parent the object stays in its own scene and joins the root list there, if it
    // has a scene at all.
    Scene* scene = go->scene();
    if (newParent) {
        GameObjectAccess::AttachChild(*newParent, *this);
        scene = newParent->gameObject()->scene();
    } else if (scene) {
        SceneAccess::AddRoot(*scene, go);
    }
    if (scene != go->scene())
        GameObjectAccess::SetSceneRecursive(*go, scene);

    if (worldPositionStays) {
        if (parent_) {
            localPosition_ = parent_->InverseTransformPoint(worldPos);
            localRotation_ = Quaternion::Normalize(glm::inverse(parent_->rotation()) * worldRot);
            const glm::vec3 ps = parent_->lossyScale();
            // World scale 6 under a parent scale of 2 gives local scale 3. An axis on which the
            // parent scale is practically zero gets 0 instead of an infinite value.
            auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : 0.0f; };
            localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
    }
    // The local values were written directly, not through setters, and leaving a root list does
    // not mark anything dirty by itself.
    MarkDirty();
    // Runs last, when parent, scene and placement already have their final values.
    GameObjectAccess::RefreshActiveState(*go);
}

void GameObjectAccess::DetachFromParent(Transform& parent, Transform& child)
{
    parent.RemoveChild(&child);
    child.parent_ = nullptr;
    child.MarkDirty();
}

void Transform::RemoveChild(Transform* child)
{
    // Only the list is edited and the order of the remaining siblings kept; clearing the child's
    // parent pointer is left to the caller.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end())
        children_.erase(it);
}

int Transform::GetSiblingIndex() const
{
    const std::vector<Transform*>* list = nullptr;
    std::vector<Transform*> roots;
    if (parent_) {
        list = &parent_->children_;
    } else if (gameObject()->scene()) {
        // Roots have no parent list, so their order comes from the scene. An object with neither
        // parent nor scene reports 0.
        for (GameObject* r : gameObject()->scene()->GetRootGameObjects())
            roots.push_back(r->transform());
        list = &roots;
    } else {
        return 0;
    }
    auto it = std::find(list->begin(), list->end(), this);
    return it == list->end() ? 0 : static_cast<int>(it - list->begin());
}

void Transform::SetSiblingIndex(int index)
{
    if (parent_) {
        auto& list = parent_->children_;
        auto it = std::find(list.begin(), list.end(), this);
        if (it == list.end())
            return;
        list.erase(it);
        // The index counts positions after removal. With A, B, C, moving A to 1 gives B, A, C;
        // moving it to 5 clamps to 2 and gives B, C, A. Negative values mean first.
        const int clamped = std::clamp(index, 0, static_cast<int>(list.size()));
        list.insert(list.begin() + clamped, this);
        return;
    }
    if (Scene* s = gameObject()->scene()) {
        auto& list = SceneAccess::roots(*s);
        auto it = std::find(list.begin(), list.end(), gameObject());
        if (it == list.end())
            return;
        list.erase(it);
        const int clamped = std::clamp(index, 0, static_cast<int>(list.size()));
        list.insert(list.begin() + clamped, gameObject());
        // The list was reordered behind the scene's back, so its indices must be rebuilt.
        SceneAccess::Reindex(*s);
    }
}

// Relies on the clamp in SetSiblingIndex to turn the huge index into the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

bool Transform::IsChildOf(const Transform* other) const
{
    if (!other)
        return false;
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == other)
            return true;
    }
    return false;
}

void Transform::DetachChildren()
{
    // Last first, each child still here once: a refused move (an object
    // being destroyed) leaves the child where it is.
    const std::vector<Transform*> children = children_;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->parent_ == this)
            (*it)->SetParent(nullptr, true);
    }
}

Transform* Transform::Find(std::string_view path) const
{
    const Transform* current = this;
    size_t start = 0;
    while (true) {
        size_t end = path.find('/', start);
        std::string_view part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // An empty path, a leading or trailing slash and a double slash all end here with no
        // result.
        if (part.empty())
            return nullptr;
        const Transform* next = nullptr;
        // The first child with a matching name wins and there is no backtracking: if two children
        // are called "a" and only the second has a "b", "a/b" finds nothing.
        for (Transform* c : current->children_) {
            if (c->gameObject()->name() == part) {
                next = c;
                break;
            }
        }
        if (!next)
            return nullptr;
        current = next;
        if (end == std::string_view::npos)
            return const_cast<Transform*>(current);
        start = end + 1;
    }
}

void Transform::MarkDirty()
{
    // Grows even when the transform is already dirty, so an equal stamp reliably means no change.
    ++changeStamp_;
    if (dirty_)
        return; // descendants of a dirty transform are dirty already
    // Set before the children are visited. The rule kept here and in UpdateWorld is that
    // everything below a dirty transform is dirty too.
    dirty_ = true;
    if (watchers_ > 0)
        List();
    for (Transform* c : children_)
        c->MarkDirty();
}

void Transform::UpdateWorld() const
{
    if (!dirty_)
        return;
    // Applied right to left: scale, then rotation, then translation. With scale 2 and position x =
    // 5, local x = 1 becomes 7.
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1.0f), localScale_);
    if (parent_) {
        // The parent must be current before its matrix is used. This also means a clean transform
        // has only clean ancestors, which the early return in MarkDirty depends on.
        parent_->UpdateWorld();
        localToWorld_ = parent_->localToWorld_ * local;
        worldRotation_ = Quaternion::Normalize(parent_->worldRotation_ * localRotation_);
    } else {
        localToWorld_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
}

void Transform::SetLocalPosition(const glm::vec3& p)
{
    localPosition_ = p;
    MarkDirty();
}

void Transform::SetLocalRotation(const glm::quat& q)
{
    // Keeps the quaternion at unit length, so rounding does not build up over repeated Rotate
    // calls.
    localRotation_ = Quaternion::Normalize(q);
    MarkDirty();
}

void Transform::SetLocalScale(const glm::vec3& s)
{
    localScale_ = s;
    MarkDirty();
}

glm::vec3 Transform::localEulerAngles() const { return Quaternion::ToEulerAngles(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& d) { SetLocalRotation(Quaternion::Euler(d)); }

glm::vec3 Transform::position() const
{
    UpdateWorld();
    return glm::vec3(localToWorld_[3]);
}

void Transform::SetPosition(const glm::vec3& p)
{
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    MarkDirty();
}

glm::quat Transform::rotation() const
{
    UpdateWorld();
    return worldRotation_;
}

void Transform::SetRotation(const glm::quat& q)
{
    // Removes the parent's rotation from the left, so that parent rotation times local rotation
    // gives q again.
    localRotation_ = Quaternion::Normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    MarkDirty();
}

glm::vec3 Transform::eulerAngles() const { return Quaternion::ToEulerAngles(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& d) { SetRotation(Quaternion::Euler(d)); }

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q)
{
    SetPosition(p);
    SetRotation(q);
}

// Multiplies the scales axis by axis up the parent chain on each call, without the cached matrix:
// parent 2 and local 3 give 6.
glm::vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }
void Transform::SetForward(const glm::vec3& d) { SetRotation(Quaternion::LookRotation(d)); }

const glm::mat4& Transform::localToWorldMatrix() const
{
    // The returned reference points at the cache, so its contents change when the transform moves
    // and is read again. Copy it to keep an old value.
    UpdateWorld();
    return localToWorld_;
}

// Inverts the matrix on each call; when converting many points, fetch it once and reuse it.
glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

// The fourth component decides about translation: 1 for points includes it, 0 in TransformVector
// leaves it out.
glm::vec3 Transform::TransformPoint(const glm::vec3& p) const { return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f)); }
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return rotation() * d; }
glm::vec3 Transform::TransformVector(const glm::vec3& v) const { return glm::vec3(localToWorldMatrix() * glm::vec4(v, 0.0f)); }
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const { return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.0f)); }
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }
glm::vec3 Transform::InverseTransformVector(const glm::vec3& v) const { return glm::vec3(worldToLocalMatrix() * glm::vec4(v, 0.0f)); }

void Transform::Translate(const glm::vec3& offset, Space relativeTo)
{
    // Self turns the offset by the rotation only, so the object's scale does not change the
    // distance travelled.
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(offset) : offset));
}

void Transform::Rotate(const glm::vec3& eulerDegrees, Space relativeTo)
{
    const glm::quat q = Quaternion::Euler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world
    // axes.
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

void Transform::Rotate(const glm::vec3& axis, float degrees, Space relativeTo)
{
    const glm::quat q = Quaternion::AngleAxis(degrees, axis);
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

void Transform::RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees)
{
    const glm::quat q = Quaternion::AngleAxis(degrees, axis);
    // The offset from the pivot is turned and added back: from x = 3 around x = 1, 180 degrees
    // about the up axis lead to x = -1.
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp)
{
    const glm::vec3 d = target - position();
    // Compares squared length, so a target closer than about 1e-6 units gives no usable direction
    // and the rotation is kept.
    if (glm::dot(d, d) < 1e-12f)
        return;
    SetRotation(Quaternion::LookRotation(d, worldUp));
}

void Transform::LookAt(const Transform& target, const glm::vec3& worldUp) { LookAt(target.position(), worldUp); }

} // namespace engine
