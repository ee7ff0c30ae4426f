#pragma once

#include <vector>

#include "ui/UIColorGroup.h"

namespace korvan {

// Several colour groups addressed by index.
class UIColorGroupSet : public engine::Component {
public:
    std::vector<UIColorGroup::ColorGroup> colorGroups;

    // The group at index must exist; an index outside is ignored.
    void SetColor(const engine::Color& c, size_t index)
    {
        if (index < colorGroups.size())
            colorGroups[index].SetColor(c);
    }
    void SetColors(const std::vector<engine::Color>& colours)
    {
        for (size_t i = 0; i < colours.size() && i < colorGroups.size(); ++i)
            SetColor(colours[i], i);
    }

    void Update() override
    {
        for (auto& g : colorGroups)
            g.SyncColor();
    }
};

} // namespace korvan
