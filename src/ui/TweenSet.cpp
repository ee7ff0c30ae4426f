/*
 * Plays a group of tweens as one show or hide transition. Load gathers them once and counts starts
 * and stops; when the count falls back to zero, Complete raises the matching event, runs the
 * stored callback and may deactivate the object. The immediate variants skip playback and call
 * Complete themselves.
 */
#include "ui/TweenSet.h"

#include "engine/scene/GameObject.h"

namespace korvan {

void TweenSet::RegisterFields(engine::ComponentFields<TweenSet>& f)
{
    f.Field("tweens", &TweenSet::tweens);
    f.Field("disableOnHide", &TweenSet::disableOnHide);
    f.Field("startShown", &TweenSet::startShown);
    // The cast picks the overload without arguments, since Show and Hide also have one taking a
    // callback.
    f.Method("Show", static_cast<void (TweenSet::*)()>(&TweenSet::Show));
    f.Method("Hide", static_cast<void (TweenSet::*)()>(&TweenSet::Hide));
    f.Method("Toggle", &TweenSet::Toggle);
    f.Method("Play", &TweenSet::Play);
}

void TweenSet::Load()
{
    if (loaded_)
        return;
    // Set before the work, so the handlers below are subscribed only once.
    loaded_ = true;
    for (const auto& object : tweens) {
        if (!object)
            continue;
        for (BaseTween* tween : object->GetComponents<BaseTween>())
            members_.emplace_back(tween);
    }
    engine::Ref<TweenSet> self(this);
    for (BaseTween* tween : members()) {
        // Tweens in other modes stay members and are played, but they are not counted towards
        // completion.
        if (tween->mode != TweenMode::Once)
            continue;
        tween->Stop();
        tween->Reset(true);
        tween->onTweenStart.Subscribe([self] {
            if (self)
                ++self->activeTweens_;
        });
        tween->onTweenStop.Subscribe([self] {
            if (!self)
                return;
            // With three counted tweens running, the stops see 3, 2 and 1, and only the last one
            // completes the set.
            int before = self->activeTweens_--;
            if (before == 1)
                self->Complete();
        });
    }
}

std::vector<BaseTween*> TweenSet::members() const
{
    std::vector<BaseTween*> out;
    for (const auto& ref : members_) {
        if (BaseTween* tween = ref.Get())
            out.push_back(tween);
    }
    return out;
}

void TweenSet::Awake()
{
    Load();
    // False when a show or hide has already been requested, so a late Awake does not overwrite
    // that state.
    if (!hasLoaded_) {
        if (startShown)
            ShowImmediate();
        else
            HideImmediate();
    }
}

void TweenSet::Switch(bool shown, std::function<void()> complete)
{
    // Must precede SetActive, which can run Awake: the initial state would otherwise be applied
    // over this request.
    hasLoaded_ = true;
    gameObject()->SetActive(true);
    Load();
    isShown_ = shown;
    // Without members no stop event would ever arrive, so the callback runs at once.
    if (members_.empty()) {
        if (complete)
            complete();
        return;
    }
    // Stored before any tween starts, so that a tween stopping at once still finds it. A callback
    // still waiting from an earlier switch is replaced.
    completeCallback_ = std::move(complete);
    for (auto& ref : members_) {
        BaseTween* tween = ref.Get();
        if (!tween)
            continue;
        // Showing plays forward; hiding plays backward.
        if (tween->isForward() == shown)
            tween->Play();
        else
            tween->ReverseAndPlay();
    }
}

void TweenSet::Show(std::function<void()> complete)
{
    Switch(true, std::move(complete));
}

void TweenSet::Hide(std::function<void()> complete)
{
    Switch(false, std::move(complete));
}

void TweenSet::SwitchImmediate(bool shown)
{
    hasLoaded_ = true;
    gameObject()->SetActive(true);
    Load();
    isShown_ = shown;
    for (auto& ref : members_) {
        BaseTween* tween = ref.Get();
        if (!tween)
            continue;
        tween->Stop();
        // Hiding passes true, the same reset that Load gives its counted tweens.
        tween->Reset(!shown);
    }
    Complete();
}

void TweenSet::ShowImmediate()
{
    SwitchImmediate(true);
}

void TweenSet::HideImmediate()
{
    SwitchImmediate(false);
}

void TweenSet::SetShown(bool shown, std::function<void()> complete)
{
    Switch(shown, std::move(complete));
}

void TweenSet::SetShownImmediate(bool shown)
{
    SwitchImmediate(shown);
}

void TweenSet::Toggle()
{
    Switch(!isShown_, nullptr);
}

void TweenSet::Play()
{
    // Rewinds to the hidden state first, which also raises onHideComplete. If that deactivates the
    // object, Show activates it again.
    HideImmediate();
    Show(nullptr);
}

void TweenSet::Complete()
{
    if (isShown_)
        onShowComplete.Invoke();
    else
        onHideComplete.Invoke();
    // Moved out before the call, so a callback that starts another switch can store its own
    // without losing it.
    auto callback = std::move(completeCallback_);
    completeCallback_ = nullptr;
    if (callback)
        callback();
    // Checked last because the event or callback may have shown the set again; then the object
    // stays active.
    if (activeTweens_ <= 0 && !isShown_ && disableOnHide)
        gameObject()->SetActive(false);
}

} // namespace korvan
