#pragma once

#include <glm/vec2.hpp>

#include "engine/ui/GridLayoutGroup.h"

namespace korvan {

// A grid layout group whose cells stretch to fill its rectangle (optionally
// square), fixing columns in portrait and rows in landscape when asked.
class DynamicGridLayoutGroup : public engine::GridLayoutGroup {
public:
    enum class OrientationConstraint { None = 0, Rect = 1, Screen = 2 };

    // The sizing shared with the variant that sits beside a plain grid.
    struct Settings {
        bool forceExpandWidth = false;
        bool forceExpandHeight = false;
        bool equilateralize = false;
        OrientationConstraint orientationConstraint = OrientationConstraint::None;
    };
    // Updates the grid's constraint and cell size for a rectangle of that
    // size holding `children` counting children.
    static void Fit(engine::GridLayoutGroup& grid, const Settings& settings, glm::vec2 size, int children);
    // The direct children that count for a layout group.
    static int CountingChildren(const engine::Component& group);

    static void RegisterFields(engine::ComponentFields<DynamicGridLayoutGroup>& f);

    bool forceExpandWidth = false;
    bool forceExpandHeight = false;
    bool equilateralize = false;
    OrientationConstraint orientationConstraint = OrientationConstraint::None;

    void OnRectTransformDimensionsChange() override;
    // Each layout pass refits first when the children shown or the
    // rectangle changed since the last fit (tiles shown after the group
    // was sized, as a pack's are).
    void CalculateLayoutInputHorizontal() override;

private:
    void Refit(bool always);
    glm::vec2 fitSize_{-1.0f};
    int fitChildren_ = -1;
};

} // namespace korvan
