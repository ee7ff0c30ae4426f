/*
 * Derives a grid's cell size from the room its rectangle offers. Refit gathers the child count and
 * rectangle size and hands them to the static Fit, which works on whatever grid it is given. A
 * change of dimensions always refits, while a layout pass refits only if the count or size differs
 * from the last fit.
 */
#include "ui/DynamicGridLayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "core/SessionTally.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Screen.h"
#include "engine/ui/RectTransform.h"
#include "ui/RadialLayoutGroup.h"

namespace korvan {

void DynamicGridLayoutGroup::RegisterFields(engine::ComponentFields<DynamicGridLayoutGroup>& f)
{
    GridLayoutGroup::RegisterFields(f);
    f.Field("forceExpandWidth", &DynamicGridLayoutGroup::forceExpandWidth);
    f.Field("forceExpandHeight", &DynamicGridLayoutGroup::forceExpandHeight);
    f.Field("equilateralize", &DynamicGridLayoutGroup::equilateralize);
    f.Field("orientationConstraint", &DynamicGridLayoutGroup::orientationConstraint);
}

int DynamicGridLayoutGroup::CountingChildren(const engine::Component& group)
{
    return static_cast<int>(RadialLayoutGroup::CountingChildren(group.transform()).size());
}

// Starts from the grid's present cell size, so an axis that is not expanded keeps its value. The
// orientation constraint has an effect only when at least one axis is expanded.
void DynamicGridLayoutGroup::Fit(engine::GridLayoutGroup& grid, const Settings& s, glm::vec2 size, int children)
{
    glm::vec2 cell = grid.cellSize();
    if (s.forceExpandWidth || s.forceExpandHeight) {
        if (s.orientationConstraint != OrientationConstraint::None) {
            // The comparison is strict, so a square counts as portrait and fixes the columns.
            const bool landscape = s.orientationConstraint == OrientationConstraint::Rect
                                       ? size.x > size.y
                                       : engine::Screen::width() > engine::Screen::height();
            grid.SetConstraint(landscape ? engine::GridLayoutGroup::Constraint::FixedRowCount
                                         : engine::GridLayoutGroup::Constraint::FixedColumnCount);
        }
        // A count below 1 has no layout of its own; it is taken as 1.
        const int count = std::max(grid.constraintCount(), 1);
        // At least one line, even without children, keeps the divisions below away from zero.
        const int lines = std::max((children + count - 1) / count, 1);
        const bool columnsFixed = grid.constraint() == engine::GridLayoutGroup::Constraint::FixedColumnCount;
        const float columns = static_cast<float>(columnsFixed ? count : lines);
        const float rows = static_cast<float>(columnsFixed ? lines : count);
        const glm::vec4 p = grid.padding();
        const glm::vec2 spacing = grid.spacing();
        // The padding's x and y are the horizontal pair, z and w the vertical one. Width 430,
        // padding 10 + 10, spacing 10 and 4 columns give 420 / 4 - 10 = 95.
        if (s.forceExpandWidth)
            cell.x = (size.x - (p.x + p.y) + spacing.x) / columns - spacing.x;
        if (s.forceExpandHeight)
            cell.y = (size.y - (p.z + p.w) + spacing.y) / rows - spacing.y;
    }
    // Runs after the expansion and takes the shorter side, so 95 by 60 becomes 60 by 60.
    if (s.equilateralize)
        cell = glm::vec2(std::min(cell.x, cell.y));
    grid.SetCellSize(cell);
}

// The remembered count starts at -1, which no real count equals, so the first call always fits.
// Changed flags or spacing alone do not cause a refit unless always is set.
void DynamicGridLayoutGroup::Refit(bool always)
{
    auto* rect = GetComponent<engine::RectTransform>();
    if (!rect)
        return;
    const int children = CountingChildren(*this);
    const glm::vec2 size = rect->rect().size();
    // Fitting marks the layout dirty: only what changed is fitted again.
    if (!always && children == fitChildren_ && size == fitSize_)
        return;
    // Recorded before fitting, so a layout pass that follows from Fit finds nothing changed.
    fitChildren_ = children;
    fitSize_ = size;
    Fit(*this, Settings{forceExpandWidth, forceExpandHeight, equilateralize, orientationConstraint}, size, children);
    if (children > 0 && gameObject()->activeInHierarchy())
        SessionTally::Add("layouts.dynamic-grid");
}

void DynamicGridLayoutGroup::OnRectTransformDimensionsChange()
{
    GridLayoutGroup::OnRectTransformDimensionsChange();
    Refit(true);
}

void DynamicGridLayoutGroup::CalculateLayoutInputHorizontal()
{
    // Must come before the base call, which then measures with the new cell size.
    Refit(false);
    GridLayoutGroup::CalculateLayoutInputHorizontal();
}

} // namespace korvan
