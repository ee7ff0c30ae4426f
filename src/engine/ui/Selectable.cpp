/*
 * Keeps the interaction state of a UI control, shows it as a tint on a graphic, and finds the
 * control that focus moves to next. Pointer and selection events set three flags, from which
 * currentSelectionState() picks one state and DoStateTransition() fades to its colour. Enabled
 * controls are held in one shared list, which FindSelectable() searches by position and direction.
 * The selection itself belongs to the EventSystem; hasSelection_ is a local copy kept in step by
 * OnSelect() and OnDeselect() and read again on enabling.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <limits>

#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
std::vector<Selectable*>& List()
{
    // A function-local static is built on first use, so the list exists whichever file's statics
    // run first.
    static std::vector<Selectable*> list;
    return list;
}

// The point of a rectangle's outline in a local direction (its edge centre
// for the four axis directions).
glm::vec3 EdgePoint(const RectTransform* rt, const glm::vec3& localDir)
{
    if (!rt)
        return glm::vec3(0.0f);
    const Rect r = rt->rect();
    glm::vec2 d(localDir);
    const float len = std::max(std::abs(d.x), std::abs(d.y));
    // Dividing by the larger component pushes the direction out to the border of a square: (1,
    // 0.5) gives the right edge, a quarter of the height above the centre. A zero direction stays
    // at the centre.
    if (len > 0.0f)
        d /= len;
    return glm::vec3(r.center() + glm::vec2(d.x * r.width * 0.5f, d.y * r.height * 0.5f), 0.0f);
}
} // namespace

const std::vector<Selectable*>& Selectable::allSelectables() { return List(); }

void Selectable::Awake()
{
    // A graphic assigned beforehand is kept.
    if (!targetGraphic_.Get())
        targetGraphic_ = GetComponent<Graphic>();
}

void Selectable::OnEnable()
{
    // The check keeps each control in the list once, even if enabling repeats.
    if (std::find(List().begin(), List().end(), this) == List().end())
        List().push_back(this);
    EventSystem* es = EventSystem::current();
    // OnDisable() clears the flag without touching the EventSystem, so this object may still be
    // the selected one.
    hasSelection_ = es && es->currentSelectedGameObject() == gameObject();
    EvaluateAndTransition(true);
}

void Selectable::OnDisable()
{
    std::erase(List(), this);
    // A release or exit may not arrive while disabled, and stale flags would show the control
    // pressed or highlighted on its return.
    pointerInside_ = pointerDown_ = false;
    hasSelection_ = false;
    // Called directly because EvaluateAndTransition() does nothing for an inactive control.
    DoStateTransition(SelectionState::Normal, true);
}

// The list holds raw pointers, so an object must leave it before its memory goes, whether or not
// OnDisable() ran.
Selectable::~Selectable() { std::erase(List(), this); }

void Selectable::SetInteractable(bool v)
{
    if (v == interactable_)
        return;
    // Set before the selection is dropped, so a deselect callback that evaluates the state already
    // finds Disabled.
    interactable_ = v;
    if (!v) {
        EventSystem* es = EventSystem::current();
        if (es && es->currentSelectedGameObject() == gameObject())
            es->SetSelectedGameObject(nullptr);
    }
    EvaluateAndTransition();
}

// Both the control's own flag and its canvas group result must allow it, so SetInteractable(true)
// alone may not be enough.
bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::Of(*gameObject()).interactable; }

// The new graphic takes on the state's colour at the next transition, not here.
void Selectable::SetTargetGraphic(Graphic* g) { targetGraphic_ = g; }

ColorBlock Selectable::colors() const
{
    // The values are positional and must follow the order ColorBlock expects.
    return {normalColor_, highlightedColor_, pressedColor_, selectedColor_, disabledColor_, colorMultiplier_, fadeDuration_};
}

void Selectable::SetColors(const ColorBlock& c)
{
    normalColor_ = c.normalColor;
    highlightedColor_ = c.highlightedColor;
    pressedColor_ = c.pressedColor;
    selectedColor_ = c.selectedColor;
    disabledColor_ = c.disabledColor;
    colorMultiplier_ = c.colorMultiplier;
    fadeDuration_ = c.fadeDuration;
    EvaluateAndTransition(true);
}

Navigation Selectable::navigation() const
{
    return {navigationMode_, wrapAround_, selectOnUp_, selectOnDown_, selectOnLeft_, selectOnRight_};
}

void Selectable::SetNavigation(const Navigation& n)
{
    navigationMode_ = n.mode;
    wrapAround_ = n.wrapAround;
    selectOnUp_ = n.selectOnUp;
    selectOnDown_ = n.selectOnDown;
    selectOnLeft_ = n.selectOnLeft;
    selectOnRight_ = n.selectOnRight;
}

// The order of the tests is the priority. A selected control under the pointer shows Selected, not
// Highlighted, and a held one stays Pressed even after the pointer slides off, until the release.
Selectable::SelectionState Selectable::currentSelectionState() const
{
    if (!IsInteractable())
        return SelectionState::Disabled;
    if (pointerDown_)
        return SelectionState::Pressed;
    if (hasSelection_)
        return SelectionState::Selected;
    if (pointerInside_)
        return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::EvaluateAndTransition(bool instant)
{
    if (isActiveAndEnabled())
        DoStateTransition(currentSelectionState(), instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant)
{
    if (transition_ != Transition::ColorTint)
        return;
    Graphic* g = targetGraphic_.Get();
    if (!g)
        return;
    Color c = normalColor_;
    switch (state) {
    case SelectionState::Normal: c = normalColor_; break;
    case SelectionState::Highlighted: c = highlightedColor_; break;
    case SelectionState::Pressed: c = pressedColor_; break;
    case SelectionState::Selected: c = selectedColor_; break;
    case SelectionState::Disabled: c = disabledColor_; break;
    }
    // The multiplier scales alpha as well: 2 turns an alpha of 0.5 into 1.
    c = Color(c.r * colorMultiplier_, c.g * colorMultiplier_, c.b * colorMultiplier_, c.a * colorMultiplier_);
    g->CrossFadeColor(c, instant ? 0.0f : fadeDuration_, true);
}

void Selectable::Select()
{
    EventSystem* es = EventSystem::current();
    // A call made from within a selection change is dropped, so callbacks cannot start a nested
    // one.
    if (!es || es->alreadySelecting())
        return;
    es->SetSelectedGameObject(gameObject());
}

Selectable* Selectable::FindSelectable(const glm::vec3& worldDir) const
{
    // Normalizing a zero vector would give NaN, so it is passed through unchanged.
    const glm::vec3 dir = glm::length(worldDir) > 0.0f ? glm::normalize(worldDir) : worldDir;
    const Transform* t = transform();
    // The inverse takes the direction into local space, where EdgePoint() works; the search then
    // starts from this control's border, not its centre.
    const glm::vec3 localDir = glm::inverse(glm::mat3(t->localToWorldMatrix())) * dir;
    const glm::vec3 from = t->TransformPoint(EdgePoint(GetComponent<RectTransform>(), localDir));
    const bool wrap = wrapAround_ && (navigationMode_ == Navigation::Mode::Horizontal ||
                                      navigationMode_ == Navigation::Mode::Vertical ||
                                      navigationMode_ == Navigation::Mode::Automatic);
    float bestScore = -std::numeric_limits<float>::infinity();
    float farthest = -std::numeric_limits<float>::infinity();
    Selectable* best = nullptr;
    Selectable* wrapBest = nullptr;
    for (Selectable* s : List()) {
        if (s == this || !s->IsInteractable() || s->navigationMode_ == Navigation::Mode::None || !s->isActiveAndEnabled())
            continue;
        const RectTransform* rt = s->GetComponent<RectTransform>();
        const glm::vec3 centre = s->transform()->TransformPoint(rt ? glm::vec3(rt->rect().center(), 0.0f) : glm::vec3(0.0f));
        const glm::vec3 v = centre - from;
        const float along = glm::dot(dir, v);
        if (along <= 0.0f) {
            // Behind: a candidate for going round, the farthest back wins.
            if (wrap) {
                // Distance back decides, and sideways distance hardly more than breaks ties: of
                // two controls 300 behind, one in line scores 300 and one 50 to the side 299.95.
                const float back = -along - 0.001f * glm::length(v - dir * along);
                if (back > farthest) {
                    farthest = back;
                    wrapBest = s;
                }
            }
            continue;
        }
        // Nearer and more in line scores higher.
        const float score = along / (v.x * v.x + v.y * v.y + v.z * v.z);
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    // Going round is a last resort, for when nothing lies ahead.
    return best ? best : wrapBest;
}

// Explicit mode returns the assigned target even when it is null or inactive, and does not fall
// back to searching. In the other modes left is the control's own left, turned with its rotation.
// The three methods after this one follow the same pattern.
Selectable* Selectable::FindSelectableOnLeft() const
{
    if (navigationMode_ == Navigation::Mode::Explicit)
        return selectOnLeft_.Get();
    if (navigationMode_ == Navigation::Mode::Horizontal || navigationMode_ == Navigation::Mode::Automatic)
        return FindSelectable(transform()->rotation() * glm::vec3(-1, 0, 0));
    return nullptr;
}

Selectable* Selectable::FindSelectableOnRight() const
{
    if (navigationMode_ == Navigation::Mode::Explicit)
        return selectOnRight_.Get();
    if (navigationMode_ == Navigation::Mode::Horizontal || navigationMode_ == Navigation::Mode::Automatic)
        return FindSelectable(transform()->rotation() * glm::vec3(1, 0, 0));
    return nullptr;
}

Selectable* Selectable::FindSelectableOnUp() const
{
    if (navigationMode_ == Navigation::Mode::Explicit)
        return selectOnUp_.Get();
    // Vertical mode answers up and down, Horizontal left and right, and Automatic all four.
    if (navigationMode_ == Navigation::Mode::Vertical || navigationMode_ == Navigation::Mode::Automatic)
        return FindSelectable(transform()->rotation() * glm::vec3(0, 1, 0));
    return nullptr;
}

Selectable* Selectable::FindSelectableOnDown() const
{
    if (navigationMode_ == Navigation::Mode::Explicit)
        return selectOnDown_.Get();
    if (navigationMode_ == Navigation::Mode::Vertical || navigationMode_ == Navigation::Mode::Automatic)
        return FindSelectable(transform()->rotation() * glm::vec3(0, -1, 0));
    return nullptr;
}

void Selectable::OnMove(AxisEventData& eventData)
{
    Selectable* next = nullptr;
    switch (eventData.moveDir) {
    case MoveDirection::Left: next = FindSelectableOnLeft(); break;
    case MoveDirection::Right: next = FindSelectableOnRight(); break;
    case MoveDirection::Up: next = FindSelectableOnUp(); break;
    case MoveDirection::Down: next = FindSelectableOnDown(); break;
    case MoveDirection::None: break;
    }
    // Explicit targets have not been filtered, so activity is checked here. With no usable target
    // the event stays unused.
    if (next && next->isActiveAndEnabled()) {
        eventData.Use();
        if (EventSystem* es = eventData.eventSystem() ? eventData.eventSystem() : EventSystem::current())
            es->SetSelectedGameObject(next->gameObject(), &eventData);
    }
}

void Selectable::OnPointerEnter(PointerEventData&)
{
    // Recorded even while the control is not interactable, so the highlight is right once it
    // becomes so.
    pointerInside_ = true;
    EvaluateAndTransition();
}

void Selectable::OnPointerExit(PointerEventData&)
{
    pointerInside_ = false;
    EvaluateAndTransition();
}

void Selectable::OnPointerDown(PointerEventData& eventData)
{
    if (eventData.button != PointerEventData::InputButton::Left)
        return;
    // Selecting comes before the press is recorded. With navigation mode None the control can be
    // pressed without taking the selection.
    if (IsInteractable() && navigationMode_ != Navigation::Mode::None) {
        if (EventSystem* es = eventData.eventSystem())
            es->SetSelectedGameObject(gameObject(), &eventData);
    }
    // Set for a control that is not interactable too; the state still reads Disabled, as that test
    // comes first.
    pointerDown_ = true;
    EvaluateAndTransition();
}

void Selectable::OnPointerUp(PointerEventData& eventData)
{
    // Matches the filter in OnPointerDown(), so releasing another button does not end a left
    // press.
    if (eventData.button != PointerEventData::InputButton::Left)
        return;
    pointerDown_ = false;
    EvaluateAndTransition();
}

void Selectable::OnSelect(BaseEventData&)
{
    hasSelection_ = true;
    EvaluateAndTransition();
}

void Selectable::OnDeselect(BaseEventData&)
{
    hasSelection_ = false;
    EvaluateAndTransition();
}

} // namespace engine
