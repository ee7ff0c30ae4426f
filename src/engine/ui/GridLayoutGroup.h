#pragma once

#include <glm/vec2.hpp>

#include "engine/ui/LayoutGroup.h"

namespace engine {

// Children in a grid of equal cells, filled from a start corner along the
// start axis; the number of columns (or rows) is fixed by the constraint or
// is as many as fit. The grid block sits in the padded rectangle by
// childAlignment.
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        LayoutGroup::RegisterFields(f);
        f.Field("cellSize", &GridLayoutGroup::cellSize_)
            .Field("spacing", &GridLayoutGroup::spacing_)
            .Field("startCorner", &GridLayoutGroup::startCorner_)
            .Field("startAxis", &GridLayoutGroup::startAxis_)
            .Field("constraint", &GridLayoutGroup::constraint_)
            .Field("constraintCount", &GridLayoutGroup::constraintCount_);
    }

    glm::vec2 cellSize() const { return cellSize_; }
    void SetCellSize(const glm::vec2& s);
    glm::vec2 spacing() const { return spacing_; }
    void SetSpacing(const glm::vec2& s);
    Corner startCorner() const { return startCorner_; }
    void SetStartCorner(Corner c);
    Axis startAxis() const { return startAxis_; }
    void SetStartAxis(Axis a);
    Constraint constraint() const { return constraint_; }
    void SetConstraint(Constraint c);
    int constraintCount() const { return constraintCount_; }
    // At least 1.
    void SetConstraintCount(int n);

    // The columns and rows the children take in the current rectangle.
    glm::ivec2 GridSize() const;

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

private:
    void SetCells();

    glm::vec2 cellSize_{100.0f, 100.0f};
    glm::vec2 spacing_{0.0f};
    Corner startCorner_ = Corner::UpperLeft;
    Axis startAxis_ = Axis::Horizontal;
    Constraint constraint_ = Constraint::Flexible;
    int constraintCount_ = 2;
};

} // namespace engine
