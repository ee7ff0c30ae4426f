/*
 * Shows a special board in a preview by finding its BoardSkin, switching on its parts and handing
 * it the chosen index before fitting.
 */
#include "shop/SpecialBoardPreviewObj.h"

#include "shop/BoardPreviewObj.h"
#include "shop/BoardSkin.h"

namespace korvan {

void SpecialBoardPreviewObj::RegisterFields(engine::ComponentFields<SpecialBoardPreviewObj>& f)
{
    f.Field("cellSize", &SpecialBoardPreviewObj::cellSize);
}

void SpecialBoardPreviewObj::Initialize()
{
    skin = BoardPreviewObj::SkinOf(*this);
    if (skin)
        BoardPreviewObj::ShowParts(*skin, true, true);
}

void SpecialBoardPreviewObj::Skin(int32_t index)
{
    // Skin may come before Initialize; without a board it does nothing.
    if (!skin)
        Initialize();
    if (!skin)
        return;
    skin->SetSpecialBoard(index);
    Fit();
}

} // namespace korvan
