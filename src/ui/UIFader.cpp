/*
 * Covers and uncovers the screen by playing the object's tween set from a forced starting state.
 * Both fades initialise on demand, tint the image, then start the set, which calls back on
 * completion. FadeOutIn chains them, with the caller's work in between.
 */
#include "ui/UIFader.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "ui/TweenSet.h"

namespace korvan {

void UIFader::Init()
{
    if (hasInit_)
        return;
    hasInit_ = true;
    tween_ = GetComponent<TweenSet>();
    image_ = GetComponent<engine::Image>();
    // Read once, before any fade tints the image, so a later fade without a colour returns to the
    // original one.
    if (image_)
        defaultColour_ = image_->color();
}

void UIFader::Colour(const std::optional<engine::Color>& color)
{
    if (engine::Image* img = image_.Get())
        img->SetColor(color.value_or(defaultColour_));
}

void UIFader::FadeOut(std::function<void()> callback, std::optional<engine::Color> color)
{
    Init();
    Colour(color);
    if (TweenSet* set = tween_.Get()) {
        // Snaps to clear first, so the fade plays in full even when the set is already shown.
        set->HideImmediate();
        set->Show(std::move(callback));
    }
}

void UIFader::FadeIn(std::function<void()> callback, std::optional<engine::Color> color)
{
    Init();
    Colour(color);
    if (TweenSet* set = tween_.Get()) {
        set->ShowImmediate();
        set->Hide(std::move(callback));
    }
}

void UIFader::FadeOutIn(CoveredAction fadeOutCallback, std::function<void()> fadeInCallback,
                        std::optional<engine::Color> color)
{
    // The fader may be destroyed while a fade or the caller's work is running, so the callbacks
    // hold a Ref and check it each time.
    engine::Ref<UIFader> self(this);
    FadeOut(
        [self, fadeOutCallback = std::move(fadeOutCallback), fadeInCallback = std::move(fadeInCallback), color] {
            if (!self)
                return;
            if (fadeOutCallback) {
                fadeOutCallback([self, fadeInCallback, color] {
                    if (self)
                        self->FadeIn(fadeInCallback, color);
                });
            } else {
                self->FadeIn(fadeInCallback, color);
            }
        },
        color);
}

} // namespace korvan
