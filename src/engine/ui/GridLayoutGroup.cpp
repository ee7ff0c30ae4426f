/*
 * Sizes and places children in equal cells. The two Calculate steps report the space the grid
 * wants, using the constraint to find columns or rows, and the two Set steps both run SetCells,
 * which asks GridSize for the cell counts and positions the children. Setters store a value and
 * mark the layout dirty. A flexible grid derives its rows from the current width, so the width
 * must be settled before the vertical steps.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
const bool registeredByName = (ComponentRegistry::Register<GridLayoutGroup>("GridLayoutGroup"), true);

// Rounds up for the non-negative counts used here: 7 children in 3 columns give (7 + 2) / 3 = 3
// rows.
int CeilDiv(int a, int b) { return b <= 0 ? a : (a + b - 1) / b; }

// How many cells of `cell` with `gap` between them fit in `space` (at least 1).
int Fit(float space, float cell, float gap)
{
    // A pitch of zero or less would break the division below, so a very large count stands for no
    // limit.
    if (cell + gap <= 0.0f)
        return 1 << 20;
    // N cells have N - 1 gaps, so one gap is added to the space before dividing. Space 320 with
    // cells of 100 and a gap of 10 gives 330 / 110 = 3; the small extra keeps an exact fit from
    // being rounded down to 2.
    return std::max(1, static_cast<int>(std::floor((space + gap + 0.001f) / (cell + gap))));
}
} // namespace

void GridLayoutGroup::SetCellSize(const glm::vec2& s)
{
    cellSize_ = s;
    SetDirty();
}

void GridLayoutGroup::SetSpacing(const glm::vec2& s)
{
    spacing_ = s;
    SetDirty();
}

void GridLayoutGroup::SetStartCorner(Corner c)
{
    startCorner_ = c;
    SetDirty();
}

void GridLayoutGroup::SetStartAxis(Axis a)
{
    startAxis_ = a;
    SetDirty();
}

void GridLayoutGroup::SetConstraint(Constraint c)
{
    constraint_ = c;
    SetDirty();
}

void GridLayoutGroup::SetConstraintCount(int n)
{
    constraintCount_ = std::max(1, n);
    SetDirty();
}

void GridLayoutGroup::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int n = static_cast<int>(rectChildren().size());
    // Clamped again because the registered field reaches the member without passing through the
    // setter.
    const int count = std::max(1, constraintCount_);
    int minColumns = 1, preferredColumns = 1;
    if (constraint_ == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = count;
    } else if (constraint_ == Constraint::FixedRowCount) {
        minColumns = preferredColumns = CeilDiv(n, count);
    } else {
        // A flexible grid prefers a roughly square shape: 10 children ask for 4 columns, while the
        // minimum stays at one.
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    }
    // The last column has no gap after it: 3 columns of 100 with a gap of 10 need 330 - 10 = 320,
    // plus padding.
    auto width = [&](int columns) { return paddingTotal(0) + (cellSize_.x + spacing_.x) * columns - spacing_.x; };
    SetLayoutInputForAxis(width(minColumns), width(std::max(minColumns, preferredColumns)), -1.0f, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical()
{
    const int n = static_cast<int>(rectChildren().size());
    const int count = std::max(1, constraintCount_);
    int rows;
    if (constraint_ == Constraint::FixedColumnCount) {
        rows = CeilDiv(n, count);
    } else if (constraint_ == Constraint::FixedRowCount) {
        rows = count;
    } else {
        const float width = rectTransform() ? rectTransform()->rect().width : 0.0f;
        rows = CeilDiv(n, Fit(width - paddingTotal(0), cellSize_.x, spacing_.x));
    }
    const float h = paddingTotal(1) + (cellSize_.y + spacing_.y) * rows - spacing_.y;
    SetLayoutInputForAxis(h, h, -1.0f, 1);
}

glm::ivec2 GridLayoutGroup::GridSize() const
{
    const int n = static_cast<int>(rectChildren().size());
    const int count = std::max(1, constraintCount_);
    const glm::vec2 size = rectTransform() ? rectTransform()->rect().size() : glm::vec2(0.0f);
    int x, y;
    if (constraint_ == Constraint::FixedColumnCount) {
        x = count;
        y = CeilDiv(n, x);
    } else if (constraint_ == Constraint::FixedRowCount) {
        y = count;
        x = CeilDiv(n, y);
    } else {
        x = Fit(size.x - paddingTotal(0), cellSize_.x, spacing_.x);
        y = Fit(size.y - paddingTotal(1), cellSize_.y, spacing_.y);
    }
    // Both counts are kept at 1 or more because SetCells divides by one of them.
    return {std::max(1, x), std::max(1, y)};
}

// Both passes place both axes, so the vertical pass redoes the cells with the rectangle as it
// stands by then.
void GridLayoutGroup::SetLayoutHorizontal() { SetCells(); }
void GridLayoutGroup::SetLayoutVertical() { SetCells(); }

void GridLayoutGroup::SetCells()
{
    const auto children = rectChildren();
    const int n = static_cast<int>(children.size());
    if (n == 0)
        return;
    const glm::ivec2 grid = GridSize();
    // The corner value splits into two flags, right and lower: LowerLeft is 2, giving cornerX 0
    // and cornerY 1.
    const int cornerX = static_cast<int>(startCorner_) % 2, cornerY = static_cast<int>(startCorner_) / 2;
    int perMainAxis, actualX, actualY;
    if (startAxis_ == Axis::Horizontal) {
        perMainAxis = grid.x;
        // The block is cut to the cells in use so that alignment works on what is visible: 2
        // children in a row with room for 5 are aligned as a block 2 wide.
        actualX = std::clamp(grid.x, 1, n);
        actualY = std::clamp(grid.y, 1, CeilDiv(n, perMainAxis));
    } else {
        perMainAxis = grid.y;
        actualY = std::clamp(grid.y, 1, n);
        actualX = std::clamp(grid.x, 1, CeilDiv(n, perMainAxis));
    }
    const glm::vec2 required(actualX * cellSize_.x + (actualX - 1) * spacing_.x, actualY * cellSize_.y + (actualY - 1) * spacing_.y);
    const glm::vec2 start(GetStartOffset(0, required.x), GetStartOffset(1, required.y));
    for (int i = 0; i < n; ++i) {
        int px, py;
        if (startAxis_ == Axis::Horizontal) {
            px = i % perMainAxis;
            py = i / perMainAxis;
        } else {
            px = i / perMainAxis;
            py = i % perMainAxis;
        }
        // Counting from the far side mirrors the block. With 3 columns filled horizontally, child
        // 3 is at column 0 of row 1, and a right-hand start corner moves it to column 2.
        if (cornerX == 1)
            px = actualX - 1 - px;
        if (cornerY == 1)
            py = actualY - 1 - py;
        SetChildAlongAxis(*children[static_cast<size_t>(i)], 0, start.x + (cellSize_.x + spacing_.x) * px, cellSize_.x);
        SetChildAlongAxis(*children[static_cast<size_t>(i)], 1, start.y + (cellSize_.y + spacing_.y) * py, cellSize_.y);
    }
}

} // namespace engine
