/*
 * Answers input queries from snapshots. The setters write to held_ and touches_, BeginFrame copies
 * these into the frame's view, and the key and touch queries read only that view, so a change
 * shows after the next BeginFrame. Axes skip the snapshot and take effect at once.
 */
#include "engine/scene/NullInput.h"

namespace engine {

namespace {
int MouseCode(int button) { return static_cast<int>(KeyCode::Mouse0) + button; }
} // namespace

void NullInput::BeginFrame()
{
    // Must come before frame_ is overwritten; otherwise both sets would match and no key would
    // ever read as down or up.
    previous_ = frame_;
    frame_ = held_;
    frameTouches_ = touches_;
}

void NullInput::SetKey(KeyCode key, bool held)
{
    if (held)
        held_.insert(static_cast<int>(key));
    else
        held_.erase(static_cast<int>(key));
}

void NullInput::SetMouseButton(int button, bool held)
{
    if (held)
        held_.insert(MouseCode(button));
    else
        held_.erase(MouseCode(button));
}

// Leaves frame_ and previous_ alone, so a key that was down reads as up after the next BeginFrame.
void NullInput::Clear()
{
    held_.clear();
    touches_.clear();
    axes_.clear();
}

bool NullInput::GetKey(KeyCode key) const { return frame_.count(static_cast<int>(key)) > 0; }
bool NullInput::GetKeyDown(KeyCode key) const
{
    const int k = static_cast<int>(key);
    return frame_.count(k) > 0 && previous_.count(k) == 0;
}
bool NullInput::GetKeyUp(KeyCode key) const
{
    const int k = static_cast<int>(key);
    return frame_.count(k) == 0 && previous_.count(k) > 0;
}

Touch NullInput::GetTouch(int index) const
{
    if (index < 0 || index >= touchCount())
        return {};
    return frameTouches_[static_cast<size_t>(index)];
}

bool NullInput::GetMouseButton(int button) const { return GetKey(static_cast<KeyCode>(MouseCode(button))); }
bool NullInput::GetMouseButtonDown(int button) const { return GetKeyDown(static_cast<KeyCode>(MouseCode(button))); }
bool NullInput::GetMouseButtonUp(int button) const { return GetKeyUp(static_cast<KeyCode>(MouseCode(button))); }

float NullInput::GetAxis(std::string_view name) const
{
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

} // namespace engine
