#pragma once

#include <array>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class RectTransform;
}

namespace korvan {

// A self-contained grid: sizes every child (active or not) to fill its
// rectangle and places them from a chosen corner, every frame, noticing
// children added, removed or reordered.
class DynamicGridLayout : public engine::Component {
public:
    enum class Constraint { Columns = 0, Rows = 1 };
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    struct Padding {
        int left = 0;
        int right = 0;
        int top = 0;
        int bottom = 0;
    };
    // One child's placement, relative to the grid anchor.
    struct Cell {
        glm::vec2 anchor{0.0f};
        glm::vec2 size{0.0f};
        glm::vec2 position{0.0f};
    };

    static void RegisterFields(engine::ComponentFields<DynamicGridLayout>& f);

    Constraint constraint = Constraint::Columns;
    int constraintCount = 1;
    glm::vec2 spacing{0.0f};
    Padding padding;
    Corner startingCorner = Corner::UpperLeft;

    static constexpr std::array<glm::vec2, 4> cornerAnchors{glm::vec2(0, 1), glm::vec2(1, 1), glm::vec2(0, 0),
                                                            glm::vec2(1, 0)};
    static constexpr std::array<glm::vec2, 4> cornerDirections{glm::vec2(1, -1), glm::vec2(-1, -1), glm::vec2(1, 1),
                                                               glm::vec2(-1, 1)};

    glm::vec2 gridAnchor() const { return cornerAnchors[static_cast<size_t>(startingCorner)]; }
    glm::vec2 gridDirection() const { return cornerDirections[static_cast<size_t>(startingCorner)]; }
    int unconstrainedCount() const;
    // Compares the items' sibling indices with the last check and stores them.
    bool indicesChanged();

    // The placement of n items in a rectangle of that size.
    std::vector<Cell> Layout(glm::vec2 size, int n) const;

    void Update() override;

private:
    void Rebuild();
    std::vector<engine::Ref<engine::RectTransform>> items_;
    std::vector<int> lastIndices_;
};

} // namespace korvan
