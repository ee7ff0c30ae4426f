#pragma once

#include <vector>

#include "engine/scene/UICanvas.h"

namespace engine {

// Draws nothing; keeps the items submitted in the current (or last) frame.
class NullUICanvas final : public UICanvas {
public:
    glm::vec2 size() const override;
    void BeginFrame() override { items_.clear(); }
    void Submit(const UIDrawItem& item) override { items_.push_back(item); }

    const std::vector<UIDrawItem>& items() const { return items_; }

private:
    std::vector<UIDrawItem> items_;
};

} // namespace engine
