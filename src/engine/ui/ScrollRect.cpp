/*
 * Turns drags, wheel movement and scrollbar values into the anchored position of a content
 * rectangle seen through a view. The shared state is a pair of bounds in the view's space:
 * UpdateBounds() fills them, and CalculateOffset(), NormalizedOn() and UpdateScrollbars() read
 * them as they stand, so they must be refreshed after the content or view moves. Input handlers
 * move the content at once. LateUpdate() then does the work that needs time: it springs or glides,
 * samples the drag velocity, updates the scrollbars and raises onValueChanged when the normalized
 * position differs from the last one reported.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Mathf.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Scrollbar.h"

namespace engine {

namespace {
// Registration runs while this file's statics are initialized; the comma expression just gives the
// constant a value, so the call can stand at namespace scope.
const bool registeredByName = (ComponentRegistry::Register<ScrollRect>("ScrollRect"), true);
}

RectTransform* ScrollRect::viewRect() const
{
    if (RectTransform* v = viewport_.Get())
        return v;
    return GetComponent<RectTransform>();
}

// The old listener goes first, so passing the scrollbar already held renews its subscription
// instead of doubling it. While this component is inactive the reference is stored with token 0,
// and OnEnable() subscribes later. The listener captures `this`, which is why OnDisable() has to
// remove it.
void ScrollRect::SetHorizontalScrollbar(Scrollbar* s)
{
    if (Scrollbar* old = horizontalScrollbar_.Get())
        old->onValueChanged().RemoveListener(hToken_);
    horizontalScrollbar_ = s;
    hToken_ = s && isActiveAndEnabled() ? s->onValueChanged().AddListener([this](float v) { SetNormalizedPosition(v, 0); }) : 0;
}

void ScrollRect::SetVerticalScrollbar(Scrollbar* s)
{
    if (Scrollbar* old = verticalScrollbar_.Get())
        old->onValueChanged().RemoveListener(vToken_);
    verticalScrollbar_ = s;
    vToken_ = s && isActiveAndEnabled() ? s->onValueChanged().AddListener([this](float v) { SetNormalizedPosition(v, 1); }) : 0;
}

void ScrollRect::OnEnable()
{
    // Passing the stored references back through the setters makes the subscriptions that were
    // held off while inactive.
    SetHorizontalScrollbar(horizontalScrollbar_.Get());
    SetVerticalScrollbar(verticalScrollbar_.Get());
}

void ScrollRect::OnDisable()
{
    if (Scrollbar* h = horizontalScrollbar_.Get())
        h->onValueChanged().RemoveListener(hToken_);
    if (Scrollbar* v = verticalScrollbar_.Get())
        v->onValueChanged().RemoveListener(vToken_);
    hToken_ = vToken_ = 0;
    // A drag cut short by disabling must not resume, nor its speed carry on, when the component is
    // enabled again.
    dragging_ = false;
    velocity_ = glm::vec2(0.0f);
}

// Must run before anything that reads viewBounds_ or contentBounds_. With no content or view the
// content bounds become an empty default Rect.
void ScrollRect::UpdateBounds()
{
    RectTransform* view = viewRect();
    RectTransform* content = content_.Get();
    viewBounds_ = view ? view->rect() : Rect{};
    if (!content || !view) {
        contentBounds_ = Rect{};
        return;
    }
    // The content's corners in the view's space.
    glm::vec2 lo(INFINITY), hi(-INFINITY);
    // Going through world space lets the content sit at any depth below the view. All four corners
    // are taken because a rotated content's extremes need not be its lower-left and upper-right
    // corners.
    const glm::mat4 toView = view->transform()->worldToLocalMatrix() * content->transform()->localToWorldMatrix();
    for (const glm::vec3& c : content->GetLocalCorners()) {
        const glm::vec2 p(toView * glm::vec4(c, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Content smaller than the view behaves as if it filled the view,
    // growing round its pivot.
    const glm::vec2 pivot = content->pivot();
    for (int a = 0; a < 2; ++a) {
        // For a view 100 high and content 60 high with pivot y 1, the excess is 40: the bottom
        // goes down by 40 and the top stays, so a short list rests against the top.
        const float excess = viewBounds_.size()[a] - (hi[a] - lo[a]);
        if (excess > 0.0f) {
            lo[a] -= excess * pivot[a];
            hi[a] += excess * (1.0f - pivot[a]);
        }
    }
    contentBounds_ = Rect::MinMax(lo, hi);
}

// `delta` is relative to where the content was at the last UpdateBounds(). With the view at
// 0..100, content at -20..180 and delta 30, the left end lands at 10, so the offset is -10. Since
// UpdateBounds() widens small content to the view's size, a gap opens at one end of an axis at a
// time, and the else-if loses nothing. A locked axis yields 0.
glm::vec2 ScrollRect::CalculateOffset(const glm::vec2& delta) const
{
    glm::vec2 offset(0.0f);
    if (movementType_ == MovementType::Unrestricted)
        return offset;
    glm::vec2 lo = contentBounds_.min(), hi = contentBounds_.max();
    if (horizontal_) {
        lo.x += delta.x;
        hi.x += delta.x;
        if (lo.x > viewBounds_.x)
            offset.x = viewBounds_.x - lo.x;
        else if (hi.x < viewBounds_.xMax())
            offset.x = viewBounds_.xMax() - hi.x;
    }
    if (vertical_) {
        lo.y += delta.y;
        hi.y += delta.y;
        if (hi.y < viewBounds_.yMax())
            offset.y = viewBounds_.yMax() - hi.y;
        else if (lo.y > viewBounds_.y)
            offset.y = viewBounds_.y - lo.y;
    }
    return offset;
}

float ScrollRect::RubberDelta(float overStretch, float viewSize)
{
    if (viewSize <= 0.0f)
        return 0.0f;
    // The result starts at about 0.55 of the pull and flattens towards viewSize, which it does not
    // reach. A pull of 100 on a view of 100 gives (1 - 1 / 1.55) * 100, about 35.5, with the sign
    // of the pull.
    return (1.0f - 1.0f / (std::abs(overStretch) * 0.55f / viewSize + 1.0f)) * viewSize * Mathf::Sign(overStretch);
}

void ScrollRect::SetContentAnchoredPosition(glm::vec2 position)
{
    RectTransform* content = content_.Get();
    if (!content)
        return;
    // A locked axis keeps its present coordinate, so callers may pass a position that moves both.
    if (!horizontal_)
        position.x = content->anchoredPosition().x;
    if (!vertical_)
        position.y = content->anchoredPosition().y;
    if (position != content->anchoredPosition()) {
        content->SetAnchoredPosition(position);
        UpdateBounds();
    }
}

float ScrollRect::NormalizedOn(int axis) const
{
    // With the view at 0..100 and content at -50..250, 200 units are hidden and the result is 50 /
    // 200 = 0.25. Content pulled past an end reads below 0 or above 1, as nothing is clamped here.
    const float hidden = contentBounds_.size()[axis] - viewBounds_.size()[axis];
    if (hidden <= 0.0f || !std::isfinite(hidden))
        return 0.0f;
    return (viewBounds_.min()[axis] - contentBounds_.min()[axis]) / hidden;
}

float ScrollRect::horizontalNormalizedPosition() const
{
    // The bounds may be older than the content's last move, so they are measured again even in
    // this const getter.
    const_cast<ScrollRect*>(this)->UpdateBounds();
    return NormalizedOn(0);
}

float ScrollRect::verticalNormalizedPosition() const
{
    const_cast<ScrollRect*>(this)->UpdateBounds();
    return NormalizedOn(1);
}

void ScrollRect::SetNormalizedPosition(const glm::vec2& p)
{
    SetNormalizedPosition(p.x, 0);
    SetNormalizedPosition(p.y, 1);
}

// The inverse of NormalizedOn(): value 0.25 with 200 hidden puts the content's lower end 50 below
// the view's. The value is not clamped, and the axis moves even when it is locked for dragging. No
// event is raised here; LateUpdate() notices the change.
void ScrollRect::SetNormalizedPosition(float value, int axis)
{
    RectTransform* content = content_.Get();
    if (!content || !std::isfinite(value))
        return;
    UpdateBounds();
    const float hidden = contentBounds_.size()[axis] - viewBounds_.size()[axis];
    if (hidden <= 0.0f)
        return;
    const float wantedMin = viewBounds_.min()[axis] - value * hidden;
    glm::vec2 position = content->anchoredPosition();
    // The content's parent is taken to share the view's units (the view is
    // its parent, or an unscaled parent of it).
    position[axis] += wantedMin - contentBounds_.min()[axis];
    if (std::abs(position[axis] - content->anchoredPosition()[axis]) > 0.001f) {
        content->SetAnchoredPosition(position);
        // Any leftover glide would carry the content away from the position just asked for.
        velocity_[axis] = 0.0f;
        UpdateBounds();
    }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& eventData)
{
    // Pressing on gliding content stops it, even if no drag follows.
    if (eventData.button == PointerEventData::InputButton::Left)
        velocity_ = glm::vec2(0.0f);
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData)
{
    RectTransform* view = viewRect();
    if (eventData.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !view || !content_.Get())
        return;
    UpdateBounds();
    // The grab point is kept in the view's space, which stays still while the content moves under
    // the pointer.
    if (!view->ScreenPointToLocalPoint(eventData.position, pointerStartLocal_))
        return;
    contentStartPosition_ = content_->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& eventData)
{
    RectTransform* view = viewRect();
    if (!dragging_ || eventData.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !view ||
        !content_.Get())
        return;
    glm::vec2 local;
    if (!view->ScreenPointToLocalPoint(eventData.position, local))
        return;
    UpdateBounds();
    // Working from the drag's start instead of adding up pointer steps keeps the content under the
    // pointer, with no drift from rounding or from earlier clamping.
    glm::vec2 position = contentStartPosition_ + (local - pointerStartLocal_);
    const glm::vec2 offset = CalculateOffset(position - content_->anchoredPosition());
    position += offset;
    // Adding the offset has already put the content at its end; the rubber share lets it out
    // again. An offset of -100 on a view of 100 leaves it about 35.5 past the end.
    if (movementType_ == MovementType::Elastic) {
        if (offset.x != 0.0f)
            position.x -= RubberDelta(offset.x, viewBounds_.width);
        if (offset.y != 0.0f)
            position.y -= RubberDelta(offset.y, viewBounds_.height);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& eventData)
{
    if (eventData.button == PointerEventData::InputButton::Left)
        dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& eventData)
{
    if (!isActiveAndEnabled() || !content_.Get())
        return;
    UpdateBounds();
    // Wheel up (positive) brings the content's top into view: the content moves down.
    glm::vec2 delta(eventData.scrollDelta.x, -eventData.scrollDelta.y);
    // With a single free axis the stronger wheel direction drives it, so a sideways wheel still
    // scrolls a vertical list.
    if (vertical_ && !horizontal_) {
        if (std::abs(delta.x) > std::abs(delta.y))
            delta.y = -delta.x;
        delta.x = 0.0f;
    }
    if (horizontal_ && !vertical_) {
        if (std::abs(delta.y) > std::abs(delta.x))
            delta.x = delta.y;
        delta.y = 0.0f;
    }
    glm::vec2 position = content_->anchoredPosition() + delta * scrollSensitivity_;
    // Elastic content may be scrolled past its end here; LateUpdate() brings it back.
    if (movementType_ == MovementType::Clamped)
        position += CalculateOffset(position - content_->anchoredPosition());
    SetContentAnchoredPosition(position);
    eventData.Use();
}

void ScrollRect::LateUpdate()
{
    RectTransform* content = content_.Get();
    if (!content)
        return;
    UpdateBounds();
    const float dt = Time::UnscaledDeltaTime();
    const glm::vec2 offset = CalculateOffset(glm::vec2(0.0f));
    if (!dragging_ && (offset != glm::vec2(0.0f) || velocity_ != glm::vec2(0.0f))) {
        glm::vec2 position = content->anchoredPosition();
        for (int a = 0; a < 2; ++a) {
            if (movementType_ == MovementType::Elastic && offset[a] != 0.0f) {
                float speed = velocity_[a];
                const float smooth = std::max(elasticity_, 1e-4f);
                // velocity_ serves as the spring's speed too, so a glide that runs past the end
                // flows into the pull back without a jump.
                position[a] = Mathf::SmoothDamp(position[a], position[a] + offset[a], speed, smooth, Mathf::Infinity, dt);
                if (std::abs(speed) < 1.0f)
                    speed = 0.0f;
                velocity_[a] = speed;
            } else if (inertia_) {
                // Raising the rate to dt makes the slowing independent of frame rate: at 0.135 a
                // speed of 1000 falls to 135 after one second. Below 1 unit per second it stops.
                velocity_[a] *= std::pow(std::clamp(decelerationRate_, 0.0f, 1.0f), dt);
                if (std::abs(velocity_[a]) < 1.0f)
                    velocity_[a] = 0.0f;
                position[a] += velocity_[a] * dt;
            } else {
                velocity_[a] = 0.0f;
            }
        }
        if (movementType_ == MovementType::Clamped) {
            UpdateBounds();
            position += CalculateOffset(position - content->anchoredPosition());
        }
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia_ && dt > 0.0f) {
        const glm::vec2 newVelocity = (content->anchoredPosition() - prevPosition_) / dt;
        // Blending evens out jerky pointer steps: a frame of 0.02 s takes a fifth of the new
        // speed. What remains at release is the speed of the glide.
        velocity_ = glm::mix(velocity_, newVelocity, std::min(dt * 10.0f, 1.0f));
    }
    // Recorded while idle as well, so the first frame of a drag measures one frame's movement.
    prevPosition_ = content->anchoredPosition();
    UpdateScrollbars();
    const glm::vec2 n(NormalizedOn(0), NormalizedOn(1));
    if (n != lastNormalized_) {
        lastNormalized_ = n;
        onValueChanged_.Invoke(n);
    }
}

void ScrollRect::UpdateScrollbars()
{
    if (Scrollbar* h = horizontalScrollbar_.Get()) {
        // Stretching past an end shrinks the handle: a view of 100 on content of 400 gives 0.25,
        // and 0.2 when pulled 20 too far.
        h->SetSize(contentBounds_.width > 0.0f ? std::clamp((viewBounds_.width - std::abs(CalculateOffset({}).x)) / contentBounds_.width, 0.0f, 1.0f) : 1.0f);
        // A notifying set would come back through SetNormalizedPosition(), stopping the glide and
        // snapping stretched content to its end.
        h->SetValueWithoutNotify(NormalizedOn(0));
    }
    if (Scrollbar* v = verticalScrollbar_.Get()) {
        v->SetSize(contentBounds_.height > 0.0f ? std::clamp((viewBounds_.height - std::abs(CalculateOffset({}).y)) / contentBounds_.height, 0.0f, 1.0f) : 1.0f);
        v->SetValueWithoutNotify(NormalizedOn(1));
    }
}

} // namespace engine
