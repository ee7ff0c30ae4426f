/*
 * Derives a rectangle and a local position from anchors, pivot, offset and size relative to the
 * parent's rectangle. Setters store a value and call Changed, which refreshes this object and its
 * descendants at once and marks the layout dirty. Parents are computed before children, because a
 * child's size and position read the parent's rect. A rectangle driven by its canvas ignores the
 * parent and keeps its position.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/UiComponentKinds.h"

namespace engine {

namespace {
const bool registeredByName = (ComponentRegistry::Register<RectTransform>("RectTransform"), true);
}

void RectTransform::SetAnchorMin(const glm::vec2& v)
{
    if (v == anchorMin_)
        return;
    anchorMin_ = v;
    Changed();
}

void RectTransform::SetAnchorMax(const glm::vec2& v)
{
    if (v == anchorMax_)
        return;
    anchorMax_ = v;
    Changed();
}

void RectTransform::SetAnchors(const glm::vec2& min, const glm::vec2& max)
{
    if (min == anchorMin_ && max == anchorMax_)
        return;
    anchorMin_ = min;
    anchorMax_ = max;
    Changed();
}

void RectTransform::SetAnchoredPosition(const glm::vec2& v)
{
    if (v == anchoredPosition_)
        return;
    anchoredPosition_ = v;
    Changed();
}

void RectTransform::SetSizeDelta(const glm::vec2& v)
{
    if (v == sizeDelta_)
        return;
    sizeDelta_ = v;
    Changed();
}

void RectTransform::SetPivot(const glm::vec2& v)
{
    if (v == pivot_)
        return;
    pivot_ = v;
    Changed();
}

// Moves the lower-left corner and keeps the upper-right one still. With pivot 0.5, moving the left
// edge by 10 takes 10 off the width and shifts the position by 5.
void RectTransform::SetOffsetMin(const glm::vec2& v)
{
    const glm::vec2 delta = v - offsetMin();
    sizeDelta_ -= delta;
    anchoredPosition_ += delta * (glm::vec2(1.0f) - pivot_);
    Changed();
}

// The mirror of SetOffsetMin: the lower-left corner stays, so the position moves by the pivot's
// share of the growth.
void RectTransform::SetOffsetMax(const glm::vec2& v)
{
    const glm::vec2 delta = v - offsetMax();
    sizeDelta_ += delta;
    anchoredPosition_ += delta * pivot_;
    Changed();
}

RectTransform* RectTransform::parentRect() const
{
    Transform* p = transform()->parent();
    return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::rect() const
{
    // Computed on first use, so a rect asked for before any refresh is still right for the current
    // values.
    if (!rectKnown_) {
        rect_ = ComputeRect();
        rectKnown_ = true;
    }
    return rect_;
}

void RectTransform::SetDrivenByCanvas(bool driven)
{
    if (driven == drivenByCanvas_)
        return;
    drivenByCanvas_ = driven;
    Changed();
}

Rect RectTransform::ComputeRect() const
{
    // sizeDelta is added to the span between the anchors. A parent 200 wide, anchors 0 and 1 and a
    // delta of -20 give 180; with pivot 0.5 the rect runs from -90 to 90, as the pivot is the
    // local origin.
    glm::vec2 size = sizeDelta_;
    if (!drivenByCanvas_) {
        if (RectTransform* parent = parentRect())
            size += parent->rect().size() * (anchorMax_ - anchorMin_);
    }
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size)
{
    const int i = static_cast<int>(axis);
    const float parentSize = parentRect() && !drivenByCanvas_ ? parentRect()->rect().size()[i] : 0.0f;
    glm::vec2 d = sizeDelta_;
    // Solves ComputeRect for sizeDelta: a size of 50 in a parent of 200 with anchors 0 and 0.5
    // needs 50 - 100 = -50.
    d[i] = size - parentSize * (anchorMax_[i] - anchorMin_[i]);
    SetSizeDelta(d);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size)
{
    const int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool fromEnd = edge == Edge::Top || edge == Edge::Right;
    const float anchor = fromEnd ? 1.0f : 0.0f;
    // Both anchors go to the edge, so the parent's size no longer affects this one. With inset 10,
    // size 100 and pivot 0.5 the position is 60 from the left edge or -60 from the right.
    const float position = fromEnd ? -inset - size * (1.0f - pivot_[axis]) : inset + size * pivot_[axis];
    if (anchorMin_[axis] == anchor && anchorMax_[axis] == anchor && sizeDelta_[axis] == size &&
        anchoredPosition_[axis] == position)
        return;
    anchorMin_[axis] = anchor;
    anchorMax_[axis] = anchor;
    sizeDelta_[axis] = size;
    anchoredPosition_[axis] = position;
    Changed();
}

std::array<glm::vec3, 4> RectTransform::GetLocalCorners() const
{
    const Rect r = rect();
    // Order is lower left, upper left, upper right, lower right.
    return {glm::vec3(r.x, r.y, 0.0f), glm::vec3(r.x, r.yMax(), 0.0f), glm::vec3(r.xMax(), r.yMax(), 0.0f),
            glm::vec3(r.xMax(), r.y, 0.0f)};
}

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() const
{
    auto corners = GetLocalCorners();
    for (auto& c : corners)
        c = transform()->TransformPoint(c);
    return corners;
}

bool RectTransform::ScreenPointToLocalPoint(const glm::vec2& screenPoint, glm::vec2& localPoint) const
{
    // A ray straight into the screen, met with the rectangle's plane.
    const glm::mat4& m = transform()->localToWorldMatrix();
    const glm::vec3 origin(m[3]);
    const glm::vec3 normal = glm::cross(glm::vec3(m[0]), glm::vec3(m[1]));
    // A plane seen edge-on, or one scaled to nothing, has no single point under the pointer. The
    // limit scales with the normal's length, so small objects are not refused.
    if (std::abs(normal.z) < 1e-6f * (glm::length(normal) + 1e-30f) || glm::length(normal) == 0.0f)
        return false;
    // Points p on the plane: dot(p - origin, normal) = 0, with p = (sx, sy, z).
    const float z = origin.z - (normal.x * (screenPoint.x - origin.x) + normal.y * (screenPoint.y - origin.y)) / normal.z;
    const glm::vec3 local = transform()->InverseTransformPoint(glm::vec3(screenPoint, z));
    // The point may lie outside the rectangle; ContainsScreenPoint tests that.
    localPoint = glm::vec2(local);
    return std::isfinite(localPoint.x) && std::isfinite(localPoint.y);
}

bool RectTransform::ContainsScreenPoint(const glm::vec2& screenPoint) const
{
    glm::vec2 local;
    return ScreenPointToLocalPoint(screenPoint, local) && rect().Contains(local);
}

void RectTransform::Refresh() { RefreshTree(true); }

void RectTransform::SetCanvasRect(const glm::vec2& size)
{
    // Anchors have no effect while the canvas drives the rect, so only a new size calls for a
    // refresh.
    anchorMin_ = anchorMax_ = glm::vec2(0.0f);
    if (sizeDelta_ == size)
        return;
    sizeDelta_ = size;
    Changed();
}

void RectTransform::OnEnable()
{
    RefreshTree(true);
    CanvasUpdateRegistry::MarkLayoutDirty();
}

void RectTransform::OnDisable() { CanvasUpdateRegistry::MarkLayoutDirty(); }

void RectTransform::Changed()
{
    RefreshTree(true);
    CanvasUpdateRegistry::MarkLayoutDirty();
}

void RectTransform::RefreshTree(bool notifyChildren)
{
    Transform* t = transform();
    // Recomputes past the cache, since the parent or this object's own values may have changed.
    rect_ = ComputeRect();
    rectKnown_ = true;
    if (!drivenByCanvas_) {
        Rect pr;
        if (RectTransform* parent = parentRect())
            pr = parent->rect();
        const glm::vec2 a0 = pr.PointAt(anchorMin_), a1 = pr.PointAt(anchorMax_);
        // The pivot picks a point between the two anchors and anchoredPosition shifts it. A parent
        // running from -100 to 100 with anchors 0 and 1 and pivot 0.5 gives 0 plus the offset.
        const glm::vec2 p = a0 + (a1 - a0) * pivot_ + anchoredPosition_;
        const glm::vec3 old = t->localPosition();
        // Depth is kept as it is, and an unchanged position is not written again.
        if (old.x != p.x || old.y != p.y)
            t->SetLocalPosition(glm::vec3(p, old.z));
    }
    const Rect r = rect();
    // A pure move notifies nobody. The new values are stored before the callbacks, so a receiver
    // that triggers another refresh of the same size does not set off a second round.
    if (r.size() != lastSize_ || pivot_ != lastPivot_) {
        lastSize_ = r.size();
        lastPivot_ = pivot_;
        ++rectVersion_;
        for (size_t i = 0; i < gameObject()->componentCount(); ++i) {
            Component* c = gameObject()->GetComponentAt(i);
            // The kind bits rule out other components before the costlier dynamic_cast.
            if (!(UiComponentKinds::Of(*c) & UiComponentKinds::RectChangeReceiver))
                continue;
            if (auto* receiver = dynamic_cast<IRectChangeReceiver*>(c))
                receiver->OnRectTransformDimensionsChange();
        }
    }
    if (!notifyChildren)
        return;
    // Runs last, when this rect is final. A child without a RectTransform ends the walk for its
    // whole branch.
    for (size_t i = 0; i < t->childCount(); ++i) {
        if (auto* child = t->GetChild(i)->gameObject()->GetComponent<RectTransform>())
            child->RefreshTree(true);
    }
}

} // namespace engine
