/*
 * Caches the scroll view and its content in Awake, then checks the UI selection every frame in
 * Update. Target is pure arithmetic: it turns the element's place and the three heights into the
 * nearest scroll position that shows the element, or none. Update moves a fraction of the way
 * there each frame, so a scroll is spread over many calls and stops by itself once Target has
 * nothing to ask for.
 */
#include "ui/ScrollToSelected.h"

#include <algorithm>

#include "core/SessionTally.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace korvan {

void ScrollToSelected::Awake()
{
    scrollRect_ = GetComponent<engine::ScrollRect>();
    rectTransform_ = GetComponent<engine::RectTransform>();
    if (scrollRect_)
        contentRectTransform_ = scrollRect_->content();
}

std::optional<float> ScrollToSelected::Target(float a, float contentHeight, float viewHeight, float elementHeight,
                                              float verticalPosition)
{
    // The distance the content can travel. It is also the divisor below, so the check that follows
    // rules out division by zero.
    const float R = contentHeight - viewHeight;
    // Content no taller than the view does not scroll: nothing to do.
    if (!(R > 0.0f))
        return std::nullopt;
    // Measured upward from the content's bottom: d is the view's lower edge and c the element's
    // centre. With content 1000, view 400, element 100, a = 700 and position 1, d is 600, c is 300
    // and lower is 650, so the result is (600 - 350) / 600, about 0.42, which puts the element's
    // lower edge on the view's.
    const float d = R * verticalPosition;
    const float c = contentHeight - a;
    const float upper = d + viewHeight - elementHeight * 0.5f;
    const float lower = d + elementHeight * 0.5f;
    if (c > upper)
        return (d + (c - upper)) / R;
    if (c < lower)
        return (d + (c - lower)) / R;
    return std::nullopt;
}

void ScrollToSelected::Update()
{
    engine::EventSystem* es = engine::EventSystem::current();
    engine::GameObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    engine::ScrollRect* scroll = scrollRect_.Get();
    engine::RectTransform* view = rectTransform_.Get();
    engine::RectTransform* content = contentRectTransform_.Get();
    if (!selected || !scroll || !view || !content || selected->transform()->parent() != content->transform())
        return;
    auto* rect = selected->GetComponent<engine::RectTransform>();
    if (!rect)
        return;
    selected_ = rect;
    const float a = (view->transform()->localPosition() - rect->transform()->localPosition()).y;
    const glm::vec2 current = scroll->normalizedPosition();
    auto target = Target(a, content->rect().height, view->rect().height, rect->rect().height, current.y);
    if (!target)
        return;
    // Easing takes many frames toward the same element, so the tally grows only when the element
    // differs from the last one counted.
    if (broughtIntoView_.Get() != rect) {
        broughtIntoView_ = rect;
        SessionTally::Add("scroll-to-selected");
    }
    // Capped at 1 so that a long frame lands on the target and does not overshoot: at speed 10, a
    // 0.2 second frame would otherwise give 2.
    const float t = std::min(scrollSpeed * engine::Time::DeltaTime(), 1.0f);
    scroll->SetNormalizedPosition(current + (glm::vec2(0.0f, *target) - current) * t);
}

} // namespace korvan
