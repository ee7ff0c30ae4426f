/*
 * Each frame Update refreshes the cached child list if the child count or a sibling index has
 * changed, asks Layout for one cell per cached child and writes the cells onto the children.
 * Layout itself touches no child: its result depends on the settings, the given size and the given
 * count. items_, lastIndices_ and the cells share one indexing, so entry i means the same child in
 * all three.
 */
#include "ui/DynamicGridLayout.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace korvan {

void DynamicGridLayout::RegisterFields(engine::ComponentFields<DynamicGridLayout>& f)
{
    f.Field("constraint", &DynamicGridLayout::constraint);
    f.Field("constraintCount", &DynamicGridLayout::constraintCount);
    f.Field("spacing", &DynamicGridLayout::spacing);
    f.Field("startingCorner", &DynamicGridLayout::startingCorner);
}

// Rounds up, so a partly filled line counts: 7 items at a count of 3 give (7 + 2) / 3 = 3, and no
// items give 0.
int DynamicGridLayout::unconstrainedCount() const
{
    int count = std::max(constraintCount, 1);
    return (static_cast<int>(items_.size()) + count - 1) / count;
}

// Comparing also stores, so a second call with nothing moved returns false. An empty reference
// reads as -1.
bool DynamicGridLayout::indicesChanged()
{
    if (lastIndices_.size() != items_.size())
        lastIndices_.assign(items_.size(), 0);
    bool changed = false;
    for (size_t i = 0; i < items_.size(); ++i) {
        int index = items_[i] ? items_[i]->transform()->GetSiblingIndex() : -1;
        if (index != lastIndices_[i]) {
            lastIndices_[i] = index;
            changed = true;
        }
    }
    return changed;
}

void DynamicGridLayout::Rebuild()
{
    items_.clear();
    engine::Transform* t = transform();
    // A child without a rectangle still takes an entry, which keeps items_ as long as the child
    // list; otherwise Update would rebuild every frame.
    for (size_t i = 0; i < t->childCount(); ++i)
        items_.emplace_back(t->GetChild(i)->GetComponent<engine::RectTransform>());
}

std::vector<DynamicGridLayout::Cell> DynamicGridLayout::Layout(glm::vec2 size, int n) const
{
    std::vector<Cell> cells;
    // A count below 1 has no layout of its own; it is taken as 1.
    const int count = std::max(constraintCount, 1);
    const int lines = (n + count - 1) / count;
    const glm::vec2 dir = gridDirection();
    glm::vec2 p0;
    switch (startingCorner) {
    case Corner::UpperLeft:
        p0 = {static_cast<float>(padding.left), -static_cast<float>(padding.top)};
        break;
    case Corner::UpperRight:
        p0 = {-static_cast<float>(padding.right), -static_cast<float>(padding.top)};
        break;
    case Corner::LowerLeft:
        p0 = {static_cast<float>(padding.left), static_cast<float>(padding.bottom)};
        break;
    default:
        p0 = {-static_cast<float>(padding.right), static_cast<float>(padding.bottom)};
        break;
    }
    const bool columns = constraint == Constraint::Columns;
    const float nc = static_cast<float>(columns ? count : std::max(lines, 1));
    const float nr = static_cast<float>(columns ? std::max(lines, 1) : count);
    // Adding one spacing before dividing accounts for there being one gap fewer than cells: width
    // 320, no padding, spacing 10 and 3 columns give 330 / 3 - 10 = 100.
    const glm::vec2 cell((size.x - static_cast<float>(padding.left + padding.right) + spacing.x) / nc - spacing.x,
                         (size.y - static_cast<float>(padding.top + padding.bottom) + spacing.y) / nr - spacing.y);
    const int main = columns ? 0 : 1;
    const int cross = 1 - main;
    glm::vec2 pos = p0;
    for (int i = 1; i <= n; ++i) {
        // pos is the cell's corner nearest the starting corner, and half a cell along dir leads to
        // its centre. From the upper left without padding, a 100 by 50 cell lands at (50, -25).
        cells.push_back(Cell{gridAnchor(), cell, pos + cell * 0.5f * dir});
        if (i % count == 0) {
            pos[main] = p0[main];
            pos[cross] += (cell[cross] + spacing[cross]) * dir[cross];
        } else {
            pos[main] += (cell[main] + spacing[main]) * dir[main];
        }
    }
    return cells;
}

void DynamicGridLayout::Update()
{
    if (transform()->childCount() != items_.size() || indicesChanged()) {
        Rebuild();
        // Stores the indices of the rebuilt list, so the next frame does not see the same change
        // again.
        indicesChanged();
    }
    auto* own = GetComponent<engine::RectTransform>();
    if (!own)
        return;
    std::vector<Cell> cells = Layout(own->rect().size(), static_cast<int>(items_.size()));
    for (size_t i = 0; i < items_.size(); ++i) {
        engine::RectTransform* item = items_[i].Get();
        if (!item)
            continue;
        // Both anchors meet at the starting corner and the pivot is the middle, matching Layout's
        // centre positions.
        item->SetAnchors(cells[i].anchor, cells[i].anchor);
        item->SetSizeDelta(cells[i].size);
        item->SetPivot(glm::vec2(0.5f));
        item->SetAnchoredPosition(cells[i].position);
    }
}

} // namespace korvan
