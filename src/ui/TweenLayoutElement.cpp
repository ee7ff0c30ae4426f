/*
 * Blends three size pairs and a priority by one value, then writes all seven properties to the
 * layout element found in OnInit, if any.
 */
#include "ui/TweenLayoutElement.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/ui/LayoutElement.h"

namespace korvan {

void TweenLayoutElement::OnInit()
{
    target_ = GetComponent<engine::LayoutElement>();
}

void TweenLayoutElement::Apply(float value)
{
    engine::LayoutElement* e = target_.Get();
    if (!e)
        return;
    // An end of -1 is blended as a plain number: from -1 to 100 at 0.5 gives 49.5.
    auto lerp = [value](glm::vec2 a, glm::vec2 b) { return a + (b - a) * value; };
    glm::vec2 min = lerp(minSizeFrom, minSizeTo);
    glm::vec2 preferred = lerp(preferredSizeFrom, preferredSizeTo);
    glm::vec2 flexible = lerp(flexibleSizeFrom, flexibleSizeTo);
    e->SetMinWidth(min.x);
    e->SetMinHeight(min.y);
    e->SetPreferredWidth(preferred.x);
    e->SetPreferredHeight(preferred.y);
    e->SetFlexibleWidth(flexible.x);
    e->SetFlexibleHeight(flexible.y);
    // The priority moves in whole steps: from 1 to 4 at 0.5, 2.5 becomes 2.
    e->SetLayoutPriority(static_cast<int>(std::trunc(layoutPriorityFrom + (layoutPriorityTo - layoutPriorityFrom) * value)));
}

} // namespace korvan
