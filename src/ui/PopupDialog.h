#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "ui/SnapshotEvent.h"

namespace engine {
class Animator;
class Button;
} // namespace engine

namespace korvan {

// The base of every modal popup: shown with Show, closed with a result
// index that reaches per-index result actions, one-shot close callbacks and
// two global hooks. An animated popup plays its close animation (its
// animator's bool "Closed") and is deactivated by the animation's end event
// (DisableSelf); the deactivation delivers the result. Back dismisses every
// open popup with its configured result.
class PopupDialog : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<PopupDialog>& f);

    // Raised whenever a popup becomes enabled / disabled (popup, result,
    // seconds open).
    static SnapshotEvent<PopupDialog*> onPopupShow;
    static SnapshotEvent<PopupDialog*, int, float> onPopupDismiss;
    // Number of popups now enabled.
    static int numberOfActivePopups;
    static bool anInstanceIsActive() { return numberOfActivePopups > 0; }

    // One close only: cleared after each close.
    std::vector<std::function<void(int)>> onClosed;
    // Per result index; entries may be empty.
    std::vector<std::function<void()>> onResult;
    // The button gamepad navigation focuses while open (may be absent).
    engine::Ref<engine::Button> firstSelected;
    // Deliver onClosed when the close starts instead of when it ends.
    bool immediateResult = false;
    // The result of a Back dismissal.
    int dismissIdx = 0;

    int result() const { return result_; }
    bool closing() const { return closing_; }
    bool opening() const { return opening_; }
    float lastOpenDuration = 0.0f;
    engine::Animator* animator() const { return animator_.Get(); }

    void Show(std::function<void(int)> onClosedCallback);
    void Show() { Show(nullptr); }
    // Ignored while a close is under way.
    void DismissWithResult(int result);
    // Closes with dismissIdx, also replacing the result of a close under way.
    void Dismiss();
    // Deactivates the popup (the close animation's end event calls it).
    void DisableSelf();

    // The creation hook; subclasses call it first.
    void Awake() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool Animated() const;

    engine::Ref<engine::Animator> animator_;
    int32_t animId_closed_ = 0;
    int result_ = 0;
    bool closing_ = false;
    bool opening_ = false;
    float openTime_ = 0.0f;
};

} // namespace korvan
