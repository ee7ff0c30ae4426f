/*
 * Computes anchors, pivots and size deltas for a bar's three pieces from its size, then applies
 * them to the children present. LayoutFor is pure arithmetic, while Layout reads the bar's own
 * rectangle and writes the results.
 */
#include "ui/UICappedBar.h"

#include "engine/scene/GameObject.h"

namespace korvan {

void UICappedBar::RegisterFields(engine::ComponentFields<UICappedBar>& f)
{
    f.Field("axis", &UICappedBar::axis);
    f.Field("cap1", &UICappedBar::cap1);
    f.Field("fill", &UICappedBar::fill);
    f.Field("cap2", &UICappedBar::cap2);
}

std::array<UICappedBar::Piece, 3> UICappedBar::LayoutFor(Axis axis, glm::vec2 size)
{
    // A flexible bar follows its longer side; a square one counts as vertical.
    const bool horizontal = axis == Axis::Horizontal || (axis == Axis::Flexible && size.x > size.y);
    const float t = horizontal ? size.y : size.x;
    const glm::vec2 S = horizontal ? glm::vec2(t, 0.0f) : glm::vec2(0.0f, t);
    std::array<Piece, 3> pieces;
    for (int i = 0; i < 3; ++i) {
        Piece& p = pieces[static_cast<size_t>(i)];
        // The first cap is anchored to the starting edge, the last to the far edge, and the middle
        // to the whole bar.
        p.anchorMin = i == 2 ? (horizontal ? glm::vec2(1, 0) : glm::vec2(0, 1)) : glm::vec2(0, 0);
        p.anchorMax = i == 0 ? (horizontal ? glm::vec2(0, 1) : glm::vec2(1, 0)) : glm::vec2(1, 1);
        float k = static_cast<float>(i) * 0.5f;
        p.pivot = horizontal ? glm::vec2(k, 0.5f) : glm::vec2(0.5f, k);
        // For a 200x20 horizontal bar each cap is 20 wide and the middle is 200 - 20 = 180.
        // Centred, the middle runs from 10 to 190, reaching halfway into both caps.
        p.sizeDelta = i == 1 ? -S : S;
    }
    return pieces;
}

void UICappedBar::Layout()
{
    // Looked up on demand, so Layout works whether Start or a size change calls it first.
    if (!rectTransform_)
        rectTransform_ = GetComponent<engine::RectTransform>();
    engine::RectTransform* own = rectTransform_.Get();
    if (!own)
        return;
    auto pieces = LayoutFor(axis, own->rect().size());
    engine::RectTransform* targets[3] = {cap1.Get(), fill.Get(), cap2.Get()};
    for (size_t i = 0; i < 3; ++i) {
        if (!targets[i])
            continue;
        targets[i]->SetAnchors(pieces[i].anchorMin, pieces[i].anchorMax);
        targets[i]->SetPivot(pieces[i].pivot);
        targets[i]->SetSizeDelta(pieces[i].sizeDelta);
        targets[i]->SetAnchoredPosition(glm::vec2(0.0f));
    }
}

} // namespace korvan
