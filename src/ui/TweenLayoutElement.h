/*
 * Declares a tween that drives all of a layout element's sizes and its priority together. Each
 * property has its own pair of ends, and BaseTween supplies the value that blends them.
 */
#pragma once

#include <glm/vec2.hpp>

#include "engine/scene/Ref.h"
#include "ui/BaseTween.h"

namespace engine {
class LayoutElement;
}

namespace korvan {

// Tweens its layout element's minimum, preferred and flexible sizes (x
// width, y height; -1 is "not set") and its priority (truncated toward zero).
class TweenLayoutElement : public BaseTween {
public:
    static void RegisterFields(engine::ComponentFields<TweenLayoutElement>& f)
    {
        // Registers the shared tween settings before this tween's own ends.
        BaseTween::RegisterFields(f);
        f.Field("minSizeFrom", &TweenLayoutElement::minSizeFrom);
        f.Field("minSizeTo", &TweenLayoutElement::minSizeTo);
        f.Field("preferredSizeFrom", &TweenLayoutElement::preferredSizeFrom);
        f.Field("preferredSizeTo", &TweenLayoutElement::preferredSizeTo);
        f.Field("flexibleSizeFrom", &TweenLayoutElement::flexibleSizeFrom);
        f.Field("flexibleSizeTo", &TweenLayoutElement::flexibleSizeTo);
        f.Field("layoutPriorityFrom", &TweenLayoutElement::layoutPriorityFrom);
        f.Field("layoutPriorityTo", &TweenLayoutElement::layoutPriorityTo);
    }

    // With both ends at -1 the blend is -1 at every value, so a size left unconfigured is written
    // as not set. Setting just one end would blend from or to -1.
    glm::vec2 minSizeFrom{-1.0f}, minSizeTo{-1.0f};
    glm::vec2 preferredSizeFrom{-1.0f}, preferredSizeTo{-1.0f};
    glm::vec2 flexibleSizeFrom{-1.0f}, flexibleSizeTo{-1.0f};
    // Held as floats so that the blend keeps its fraction until Apply truncates it.
    float layoutPriorityFrom = 1.0f;
    float layoutPriorityTo = 1.0f;

    void Apply(float value) override;

protected:
    void OnInit() override;

private:
    engine::Ref<engine::LayoutElement> target_;
};

} // namespace korvan
