/*
 * Runs a popup's life through its object's active state. Show activates the object, which leads to
 * OnEnable; both dismiss methods store result_ and end in DisableSelf, directly or through the
 * close animation, and OnDisable then hands the result out. closing_ marks an animated close in
 * progress and opening_ lasts from Show until OnDisable, so result_ must be set before the object
 * is deactivated.
 */
#include "ui/PopupDialog.h"

#include "engine/animation/Animator.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "ui/Gamepad.h"

namespace korvan {

SnapshotEvent<PopupDialog*> PopupDialog::onPopupShow;
SnapshotEvent<PopupDialog*, int, float> PopupDialog::onPopupDismiss;
int PopupDialog::numberOfActivePopups = 0;

void PopupDialog::RegisterFields(engine::ComponentFields<PopupDialog>& f)
{
    f.Field("firstSelected", &PopupDialog::firstSelected);
    f.Field("immediateResult", &PopupDialog::immediateResult);
    f.Field("dismissIdx", &PopupDialog::dismissIdx);
    f.Method("DisableSelf", &PopupDialog::DisableSelf);
    f.Method("Dismiss", &PopupDialog::Dismiss);
}

void PopupDialog::Awake()
{
    animator_ = GetComponent<engine::Animator>();
    animId_closed_ = engine::Animator::StringToHash("Closed");
}

// An animator without a controller counts as not animated: no end event would come to call
// DisableSelf, and the popup would stay open.
bool PopupDialog::Animated() const
{
    return animator_ && animator_->hasController();
}

// Calling this on an open popup adds another callback to the same close. It also cancels a close
// under way by clearing the animator's bool and closing_.
void PopupDialog::Show(std::function<void(int)> onClosedCallback)
{
    if (onClosedCallback)
        onClosed.push_back(std::move(onClosedCallback));
    gameObject()->SetActive(true);
    if (animator_)
        animator_->SetBool(animId_closed_, false);
    // opening_ stays true until OnDisable, so repeated Show calls push the button once, matching
    // the single pop there.
    if (firstSelected && !opening_)
        Gamepad::PushFirstButtonForNavigation(firstSelected.Get());
    closing_ = false;
    opening_ = true;
}

void PopupDialog::DismissWithResult(int result)
{
    if (closing_)
        return;
    result_ = result;
    if (!Animated()) {
        DisableSelf();
        return;
    }
    animator_->SetBool(animId_closed_, true);
    closing_ = true;
    // The callbacks are moved out before they run, so OnDisable finds the list empty and does not
    // call them a second time. Actions in onResult still wait for OnDisable.
    if (immediateResult && !onClosed.empty()) {
        auto callbacks = std::move(onClosed);
        onClosed.clear();
        for (auto& callback : callbacks)
            callback(result_);
    }
}

// Does not look at immediateResult: callbacks still waiting run in OnDisable.
void PopupDialog::Dismiss()
{
    closing_ = true;
    result_ = dismissIdx;
    if (Animated())
        animator_->SetBool(animId_closed_, true);
    else
        DisableSelf();
}

void PopupDialog::DisableSelf()
{
    gameObject()->SetActive(false);
}

void PopupDialog::Update()
{
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape) || Gamepad::GetButtonDown(Gamepad::BACK))
        Dismiss();
}

void PopupDialog::OnEnable()
{
    ++numberOfActivePopups;
    openTime_ = engine::Time::UnscaledTime();
    onPopupShow.Invoke(this);
}

void PopupDialog::OnDisable()
{
    // An index outside onResult, or an empty entry, runs no action, but the callbacks still get
    // the number. With two entries, result 1 runs the second and result 2 runs neither.
    if (result_ >= 0 && static_cast<size_t>(result_) < onResult.size() && onResult[static_cast<size_t>(result_)])
        onResult[static_cast<size_t>(result_)]();
    if (!onClosed.empty()) {
        auto callbacks = std::move(onClosed);
        onClosed.clear();
        for (auto& callback : callbacks)
            callback(result_);
    }
    closing_ = false;
    opening_ = false;
    if (firstSelected)
        Gamepad::PopFirstButtonForNavigation();
    // The hook runs before the count drops, so listeners still see this popup included in
    // numberOfActivePopups, just as they do in onPopupShow.
    onPopupDismiss.Invoke(this, result_, engine::Time::UnscaledTime() - openTime_);
    --numberOfActivePopups;
}

} // namespace korvan
