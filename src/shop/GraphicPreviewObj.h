#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/ComponentRegistry.h"
#include "shop/ItemPreviewObject.h"

namespace engine {
class MeshRenderer;
}

namespace korvan {

// The preview of a graphic ("Graphic"): the first deck under "Model" (a
// `BoardSkin` board, trucks hidden) painted with the graphic; the
// renderers that show it are the deck's.
class GraphicPreviewObj : public ItemPreviewObject {
public:
    static void RegisterFields(engine::ComponentFields<GraphicPreviewObj>& f);

    std::vector<engine::MeshRenderer*> graphicRenderers;

    void Initialize() override;
    void Skin(int32_t index) override;
};

} // namespace korvan
