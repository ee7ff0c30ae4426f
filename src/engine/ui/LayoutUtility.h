#pragma once

#include "engine/ui/RectTransform.h"

namespace engine {

// The sizes the layout elements of an object ask for together: for each
// property, the opinion (a value of 0 or more) of the element with the
// highest priority, the largest on a tie; 0 without any. Preferred sizes are
// never below the minimum sizes.
class LayoutUtility {
public:
    static float GetMinSize(const RectTransform& rect, int axis);
    static float GetPreferredSize(const RectTransform& rect, int axis);
    static float GetFlexibleSize(const RectTransform& rect, int axis);
    static float GetMinWidth(const RectTransform& rect) { return GetMinSize(rect, 0); }
    static float GetPreferredWidth(const RectTransform& rect) { return GetPreferredSize(rect, 0); }
    static float GetFlexibleWidth(const RectTransform& rect) { return GetFlexibleSize(rect, 0); }
    static float GetMinHeight(const RectTransform& rect) { return GetMinSize(rect, 1); }
    static float GetPreferredHeight(const RectTransform& rect) { return GetPreferredSize(rect, 1); }
    static float GetFlexibleHeight(const RectTransform& rect) { return GetFlexibleSize(rect, 1); }
    // Whether an enabled ignorer on the object leaves it out of layout groups.
    static bool IgnoresLayout(const RectTransform& rect);
};

} // namespace engine
