#pragma once

#include <functional>
#include <optional>

#include "engine/base/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Image;
}

namespace korvan {

class TweenSet;

// A fade image in any colour driven by the tween set on the same object,
// whose shown state covers the screen.
class UIFader : public engine::Component {
public:
    // The caller's work while covered; it calls the continuation to fade back in.
    using CoveredAction = std::function<void(std::function<void()> fadeIn)>;

    engine::Color defaultColour() const { return defaultColour_; }

    // Clear to covered; the callback runs when the set's counted tweens stop.
    void FadeOut(std::function<void()> callback, std::optional<engine::Color> color = std::nullopt);
    // Covered to clear.
    void FadeIn(std::function<void()> callback, std::optional<engine::Color> color = std::nullopt);
    void FadeOutIn(CoveredAction fadeOutCallback, std::function<void()> fadeInCallback,
                   std::optional<engine::Color> color = std::nullopt);

    void Awake() override { Init(); }

private:
    void Init();
    void Colour(const std::optional<engine::Color>& color);

    engine::Ref<TweenSet> tween_;
    engine::Ref<engine::Image> image_;
    engine::Color defaultColour_ = engine::Color::Black();
    bool hasInit_ = false;
};

} // namespace korvan
