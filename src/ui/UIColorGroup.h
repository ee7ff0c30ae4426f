#pragma once

#include <vector>

#include "engine/base/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Graphic;
}

namespace korvan {

// One colour pushed, whenever it changes, onto a list of graphics.
class UIColorGroup : public engine::Component {
public:
    struct ColorGroup {
        engine::Color color{1, 1, 1, 1};
        engine::Color lastColor{1, 1, 1, 1};
        std::vector<engine::Ref<engine::Graphic>> elements;

        void SetColor(const engine::Color& c)
        {
            color = c;
            SyncColor();
        }
        void AddElement(engine::Graphic* graphic);
        // Pushes the colour to every present member when it differs from
        // the one pushed last.
        void SyncColor();
    };

    ColorGroup colorGroup;

    void SyncColor() { colorGroup.SyncColor(); }
    void SetColor(const engine::Color& c) { colorGroup.SetColor(c); }
    void AddElement(engine::Graphic* graphic) { colorGroup.AddElement(graphic); }

    void Update() override { colorGroup.SyncColor(); }
};

} // namespace korvan
