#pragma once

#include <array>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Rect.h"

namespace engine {

// The rectangle of a UI object, kept beside its Transform. The rectangle is
// placed in the parent's rectangle by two anchors (normalized points of the
// parent rectangle), a pivot (normalized point of its own rectangle) and
// offsets from the anchors; it writes the pivot's place into the Transform's
// local position (x and y; z is left alone), so the Transform's matrices
// carry rotation and scale as for any object. Without a parent rectangle the
// anchors refer to a zero-size rectangle at the parent's origin.
class RectTransform : public Component {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left, Right, Top, Bottom };

    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        f.Field("anchorMin", &RectTransform::anchorMin_)
            .Field("anchorMax", &RectTransform::anchorMax_)
            .Field("anchoredPosition", &RectTransform::anchoredPosition_)
            .Field("sizeDelta", &RectTransform::sizeDelta_)
            .Field("pivot", &RectTransform::pivot_);
    }

    glm::vec2 anchorMin() const { return anchorMin_; }
    glm::vec2 anchorMax() const { return anchorMax_; }
    glm::vec2 anchoredPosition() const { return anchoredPosition_; }
    glm::vec2 sizeDelta() const { return sizeDelta_; }
    glm::vec2 pivot() const { return pivot_; }
    void SetAnchorMin(const glm::vec2& v);
    void SetAnchorMax(const glm::vec2& v);
    void SetAnchors(const glm::vec2& min, const glm::vec2& max);
    void SetAnchoredPosition(const glm::vec2& v);
    void SetSizeDelta(const glm::vec2& v);
    void SetPivot(const glm::vec2& v);

    // Offsets of the lower-left and upper-right corners from their anchors.
    glm::vec2 offsetMin() const { return anchoredPosition_ - sizeDelta_ * pivot_; }
    glm::vec2 offsetMax() const { return anchoredPosition_ + sizeDelta_ * (glm::vec2(1.0f) - pivot_); }
    void SetOffsetMin(const glm::vec2& v);
    void SetOffsetMax(const glm::vec2& v);

    // The rectangle in local space (the pivot at the origin), as of the last
    // placement (setters and Refresh place it, and the rectangles below it).
    Rect rect() const;
    // Raised whenever the rectangle's size or pivot changes.
    uint64_t rectVersion() const { return rectVersion_; }

    // Sets the size along an axis, keeping the anchors and the pivot's place.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors the rectangle to one edge of the parent, `inset` from it, with
    // the given size along that axis (what layout groups use).
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // Corners (lower left, upper left, upper right, lower right) in local
    // and in world space.
    std::array<glm::vec3, 4> GetLocalCorners() const;
    std::array<glm::vec3, 4> GetWorldCorners() const;

    // The rectangle of the parent object, nullptr when it has none.
    RectTransform* parentRect() const;

    // The point of this rectangle's plane under a screen point (pixels,
    // origin lower left), in local space. Screen pixels are the world units
    // of screen-space canvases. False when the plane is edge-on to the screen.
    bool ScreenPointToLocalPoint(const glm::vec2& screenPoint, glm::vec2& localPoint) const;
    bool ContainsScreenPoint(const glm::vec2& screenPoint) const;

    // Places this rectangle (and, below it, every child rectangle) in its
    // parent again. Setters do this themselves; call it after moving an
    // object to another parent.
    void Refresh();

    // Set by a canvas on its own rectangle: the canvas places the object.
    void SetDrivenByCanvas(bool driven);
    bool drivenByCanvas() const { return drivenByCanvas_; }
    // Sets the size directly and refreshes the children (canvases only).
    void SetCanvasRect(const glm::vec2& size);

    void OnEnable() override;
    void OnDisable() override;

private:
    void Changed();
    void RefreshTree(bool notifyChildren);
    Rect ComputeRect() const;

    glm::vec2 anchorMin_{0.5f};
    glm::vec2 anchorMax_{0.5f};
    glm::vec2 anchoredPosition_{0.0f};
    glm::vec2 sizeDelta_{100.0f};
    glm::vec2 pivot_{0.5f};

    mutable Rect rect_;
    mutable bool rectKnown_ = false;
    glm::vec2 lastSize_{-1.0f};
    glm::vec2 lastPivot_{-1.0f};
    uint64_t rectVersion_ = 0;
    bool drivenByCanvas_ = false;
};

// Told when the rectangle of its object changes size or pivot.
class IRectChangeReceiver {
public:
    virtual ~IRectChangeReceiver() = default;
    virtual void OnRectTransformDimensionsChange() = 0;
};

} // namespace engine
