/*
 * Keeps a toggle's on/off state, its check graphic and its group in step. Clicks, submits and the
 * setters end in Toggle::Set, which asks the group whether switching off is allowed and, when
 * switching on, has the group call Set(false) on the others. Toggles join their group's list while
 * enabled and leave it when disabled.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/ui/ToggleGroup.h"

namespace engine {

namespace {
const bool toggleByName = (ComponentRegistry::Register<Toggle>("Toggle"), true);
const bool groupByName = (ComponentRegistry::Register<ToggleGroup>("ToggleGroup"), true);
} // namespace

// Clears the back references of the toggles still registered; their on/off states are left alone.
ToggleGroup::~ToggleGroup()
{
    for (Toggle* t : toggles_)
        t->group_ = nullptr;
}

void ToggleGroup::RegisterToggle(Toggle& toggle)
{
    if (std::find(toggles_.begin(), toggles_.end(), &toggle) == toggles_.end())
        toggles_.push_back(&toggle);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) { std::erase(toggles_, &toggle); }

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool sendCallback)
{
    // Iterates over a copy because listeners called from Set may enable or disable toggles, which
    // changes toggles_.
    const auto list = toggles_;
    for (Toggle* t : list) {
        if (t != &toggle)
            t->Set(false, sendCallback);
    }
}

bool ToggleGroup::AnyTogglesOn() const
{
    return std::any_of(toggles_.begin(), toggles_.end(), [](const Toggle* t) { return t->isOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const
{
    std::vector<Toggle*> out;
    for (Toggle* t : toggles_)
        if (t->isOn())
            out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback)
{
    const bool old = allowSwitchOff_;
    // Lifted for the loop, as Set would otherwise refuse to switch off the last toggle that is on.
    allowSwitchOff_ = true;
    const auto list = toggles_;
    for (Toggle* t : list)
        t->Set(false, sendCallback);
    allowSwitchOff_ = old;
}

void Toggle::SetGraphic(Graphic* g)
{
    graphic_ = g;
    PlayEffect(true);
}

void Toggle::SetGroup(ToggleGroup* group)
{
    if (ToggleGroup* old = group_.Get())
        old->UnregisterToggle(*this);
    group_ = group;
    // An inactive toggle only remembers the group; OnEnable registers it later.
    if (group && isActiveAndEnabled()) {
        group->RegisterToggle(*this);
        if (isOn_)
            group->NotifyToggleOn(*this);
    }
    PlayEffect(true);
}

// A toggle that is on when enabled switches the others off, so among several the last one enabled
// wins.
void Toggle::OnEnable()
{
    Selectable::OnEnable();
    if (ToggleGroup* g = group_.Get()) {
        g->RegisterToggle(*this);
        if (isOn_)
            g->NotifyToggleOn(*this);
    }
    PlayEffect(true);
}

void Toggle::OnDisable()
{
    if (ToggleGroup* g = group_.Get())
        g->UnregisterToggle(*this);
    Selectable::OnDisable();
}

void Toggle::Start() { PlayEffect(true); }

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool sendCallback)
{
    if (isOn_ == on)
        return;
    ToggleGroup* g = group_.Get();
    // The last toggle on in a group stays on unless the group allows switching off.
    if (!on && g && isActiveAndEnabled() && !g->allowSwitchOff()) {
        const auto active = g->ActiveToggles();
        if (active.size() == 1 && active.front() == this)
            return;
    }
    // Must change before the group is notified. If A is on and B is switched on, A.Set(false) then
    // finds two active toggles and goes through; with B still off, A would count as the last one
    // and stay on. The listeners of A also run before those of B.
    isOn_ = on;
    if (on && g && isActiveAndEnabled())
        g->NotifyToggleOn(*this, sendCallback);
    PlayEffect(toggleTransition_ == ToggleTransition::None);
    if (sendCallback)
        onValueChanged_.Invoke(isOn_);
}

void Toggle::PlayEffect(bool instant)
{
    Graphic* g = graphic_.Get();
    if (!g)
        return;
    g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::InternalToggle()
{
    if (!isActiveAndEnabled() || !IsInteractable())
        return;
    SetIsOn(!isOn_);
}

void Toggle::OnPointerClick(PointerEventData& eventData)
{
    if (eventData.button == PointerEventData::InputButton::Left)
        InternalToggle();
}

void Toggle::OnSubmit(BaseEventData& eventData)
{
    InternalToggle();
    eventData.Use();
}

} // namespace engine
