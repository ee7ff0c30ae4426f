#pragma once

#include <functional>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "ui/BaseTween.h"
#include "ui/SnapshotEvent.h"

namespace korvan {

// The tweens of a list of objects played as a show/hide pair. Tweens of
// mode Once are counted: when the last counted tween stops, the set
// completes (its event, then the one-shot callback of the last Show or
// Hide). Tweens of the other modes play along but are not counted, so a set
// without a Once tween never completes an animated show or hide.
class TweenSet : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<TweenSet>& f);

    std::vector<engine::Ref<engine::GameObject>> tweens;
    SnapshotEvent<> onHideComplete;
    SnapshotEvent<> onShowComplete;
    // Deactivate the set's own object when a hide completes.
    bool disableOnHide = false;
    // The state taken when the set is created.
    bool startShown = false;

    bool hasLoaded() const { return hasLoaded_; }
    bool isShown() const { return isShown_; }
    void SetIsShown(bool shown) { isShown_ = shown; }
    bool isPlaying() const { return activeTweens_ > 0; }
    int activeTweens() const { return activeTweens_; }
    // The member tweens still alive, in load order.
    std::vector<BaseTween*> members() const;

    void Show(std::function<void()> complete);
    void Hide(std::function<void()> complete);
    void Show() { Show(nullptr); }
    void Hide() { Hide(nullptr); }
    void ShowImmediate();
    void HideImmediate();
    void SetShown(bool shown, std::function<void()> complete);
    void SetShownImmediate(bool shown);
    // Hide when shown, else show; no callback.
    void Toggle();
    // Replays the show from its start.
    void Play();

    void Awake() override;

private:
    void Load();
    void Switch(bool shown, std::function<void()> complete);
    void SwitchImmediate(bool shown);
    void Complete();

    std::vector<engine::Ref<BaseTween>> members_;
    std::function<void()> completeCallback_;
    int activeTweens_ = 0;
    bool hasLoaded_ = false;
    bool isShown_ = false;
    bool loaded_ = false;
};

} // namespace korvan
