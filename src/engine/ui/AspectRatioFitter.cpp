/*
 * Holds a rectangle at a fixed width-to-height ratio, either by deriving one side from the other
 * or by fitting it inside or around its parent. Enabling, the setters and the vertical layout step
 * all go through UpdateRect, while a change of dimensions only marks the layout dirty.
 */
#include "engine/ui/AspectRatioFitter.h"

#include <cmath>

#include "engine/ui/CanvasUpdateRegistry.h"

namespace engine {

namespace {
// The comma expression makes the registration run while this constant is initialised.
const bool registeredByName = (ComponentRegistry::Register<AspectRatioFitter>("AspectRatioFitter"), true);
}

void AspectRatioFitter::SetAspectMode(AspectMode m)
{
    aspectMode_ = m;
    UpdateRect();
}

void AspectRatioFitter::SetAspectRatio(float ratio)
{
    // Written as a negated comparison so that NaN is rejected too; the previous ratio then stays.
    if (!(ratio > 0.0f) || !std::isfinite(ratio))
        return;
    aspectRatio_ = ratio;
    UpdateRect();
}

void AspectRatioFitter::SetLayoutVertical() { UpdateRect(); }
void AspectRatioFitter::OnRectTransformDimensionsChange() { CanvasUpdateRegistry::MarkLayoutDirty(); }
void AspectRatioFitter::OnEnable() { UpdateRect(); }

void AspectRatioFitter::UpdateRect()
{
    RectTransform* rt = GetComponent<RectTransform>();
    // The flag stops a resize made below from entering this method again.
    if (!rt || updating_ || !isActiveAndEnabled())
        return;
    const float ratio = aspectRatio_ > 0.0f && std::isfinite(aspectRatio_) ? aspectRatio_ : 1.0f;
    updating_ = true;
    // Clears the flag on every way out, exceptions included.
    struct Guard {
        bool& b;
        ~Guard() { b = false; }
    } guard{updating_};
    switch (aspectMode_) {
    case AspectMode::None: break;
    case AspectMode::WidthControlsHeight:
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, rt->rect().width / ratio);
        break;
    case AspectMode::HeightControlsWidth:
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, rt->rect().height * ratio);
        break;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent: {
        RectTransform* parent = rt->parentRect();
        const glm::vec2 ps = parent ? parent->rect().size() : glm::vec2(0.0f);
        glm::vec2 size(ps.y * ratio, ps.y);
        // For a 400 by 200 parent and ratio 1, fitting keeps 200 by 200, while enveloping takes
        // the width and gives 400 by 400.
        const bool widthLimits = (ps.y * ratio > ps.x) == (aspectMode_ == AspectMode::FitInParent);
        if (widthLimits)
            size = glm::vec2(ps.x, ratio > 0.0f ? ps.x / ratio : 0.0f);
        rt->SetAnchors(glm::vec2(0.0f), glm::vec2(1.0f));
        rt->SetAnchoredPosition(glm::vec2(0.0f));
        // With anchors stretched over the parent, the size delta is relative to the parent's size:
        // 200 wide in 400 needs -200.
        rt->SetSizeDelta(size - ps);
        break;
    }
    }
}

} // namespace engine
