#pragma once

namespace engine {

// The layout seen from a parent: sizes an object asks for along each axis.
// The layout pass calls CalculateLayoutInputHorizontal on every element
// (children before parents), lets the controllers set the widths (parents
// before children), then does the same for the heights. A size below 0
// means "no opinion" (another element of the object decides).
class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    virtual float minWidth() const { return -1.0f; }
    virtual float preferredWidth() const { return -1.0f; }
    virtual float flexibleWidth() const { return -1.0f; }
    virtual float minHeight() const { return -1.0f; }
    virtual float preferredHeight() const { return -1.0f; }
    virtual float flexibleHeight() const { return -1.0f; }
    // Among the elements of one object, the highest priority's opinion wins.
    virtual int layoutPriority() const { return 0; }
};

// Sets rectangles during the layout pass: groups set their children's,
// self controllers (fitters) their own.
class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

// A controller that sets its own object's rectangle; runs before the other
// controllers of the object.
class ILayoutSelfController : public ILayoutController {};

// An object whose element says ignoreLayout is left out of its parent's layout group.
class ILayoutIgnorer {
public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoreLayout() const = 0;
};

} // namespace engine
