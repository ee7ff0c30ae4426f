#pragma once

#include <cstdint>

#include "engine/scene/ComponentRegistry.h"
#include "shop/ItemPreviewObject.h"

namespace korvan {

class BoardSkin;

// The preview of a special board ("SpecialBoard"): the `BoardSkin` board
// under "Model" showing the whole special board.
class SpecialBoardPreviewObj : public ItemPreviewObject {
public:
    static void RegisterFields(engine::ComponentFields<SpecialBoardPreviewObj>& f);

    BoardSkin* skin = nullptr;

    void Initialize() override;
    void Skin(int32_t index) override;
};

} // namespace korvan
