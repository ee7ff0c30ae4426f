#pragma once

#include <cstdint>

#include "engine/scene/Component.h"

namespace engine {
class Transform;
}

namespace korvan {

// The component of an item preview template: it dresses the template with
// one item of its data set. A template hangs its model under its child
// "Model", turned to show the item to a camera on its -z side; the root is
// left for its user to place and scale. After dressing, the model is fitted
// into a cube of `cellSize` centred on the root, so every preview of a row
// has one size whatever the item's.
class ItemPreviewObject : public engine::Component {
public:
    float cellSize = 1.0f;

    // Prepares the template after it is taken from the pool.
    virtual void Initialize() {}
    // Dresses the template with the item of that index in its data set.
    virtual void Skin(int32_t index) = 0;

    // The model node ("Model"), or null.
    engine::Transform* model() const;
    // Fits the model's shown renderers into the cell around the root.
    void Fit();
};

} // namespace korvan
