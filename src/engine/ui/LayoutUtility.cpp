/*
 * Settles what an object asks for by scanning its components on every call; nothing is cached.
 * Sizes come from the active, enabled layout elements, merged by priority, while the ignore test
 * looks for a single enabled ignorer that says yes.
 */
#include "engine/ui/LayoutUtility.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/LayoutInterfaces.h"
#include "engine/ui/UiComponentKinds.h"

namespace engine {

namespace {

enum class Which { Min, Preferred, Flexible };

float Property(const RectTransform& rect, int axis, Which which)
{
    const GameObject& go = *rect.gameObject();
    float best = 0.0f;
    int bestPriority = -2147483647;
    bool any = false;
    for (size_t i = 0; i < go.componentCount(); ++i) {
        Component* c = go.GetComponentAt(i);
        if (!(UiComponentKinds::Of(*c) & UiComponentKinds::LayoutElement) || !c->isActiveAndEnabled())
            continue;
        auto* e = dynamic_cast<ILayoutElement*>(c);
        float v;
        if (which == Which::Min)
            v = axis == 0 ? e->minWidth() : e->minHeight();
        else if (which == Which::Preferred)
            v = axis == 0 ? e->preferredWidth() : e->preferredHeight();
        else
            v = axis == 0 ? e->flexibleWidth() : e->flexibleHeight();
        // Written as a negation so that NaN is skipped along with negative values; 0 still counts
        // as an opinion and can beat a larger size of lower priority.
        if (!(v >= 0.0f))
            continue;
        const int p = e->layoutPriority();
        // Opinions of 80 at priority 0, then 50 and 60 at priority 1, give 80, then 50, then
        // max(50, 60) = 60.
        if (!any || p > bestPriority) {
            best = v;
            bestPriority = p;
            any = true;
        } else if (p == bestPriority) {
            best = std::max(best, v);
        }
    }
    return best;
}

} // namespace

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) { return Property(rect, axis, Which::Min); }

float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis)
{
    // The two values may come from different elements, so they can disagree: minimum 40 with
    // preferred 30 gives 40.
    return std::max(Property(rect, axis, Which::Min), Property(rect, axis, Which::Preferred));
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) { return Property(rect, axis, Which::Flexible); }

bool LayoutUtility::IgnoresLayout(const RectTransform& rect)
{
    const GameObject& go = *rect.gameObject();
    for (size_t i = 0; i < go.componentCount(); ++i) {
        Component* c = go.GetComponentAt(i);
        if (!(UiComponentKinds::Of(*c) & UiComponentKinds::LayoutIgnorer))
            continue;
        // One ignorer saying yes is enough; a disabled one or one that says no does not end the
        // search.
        if (auto* ig = dynamic_cast<ILayoutIgnorer*>(c); ig && c->enabled() && ig->ignoreLayout())
            return true;
    }
    return false;
}

} // namespace engine
