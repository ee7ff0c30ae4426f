/*
 * Puts deck 0 on the board skin, hides the trucks, paints the chosen graphic on that deck and
 * refits the model. Initialize prepares the deck, and Skin runs it itself when no deck is there
 * yet.
 */
#include "shop/GraphicPreviewObj.h"

#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "shop/BoardPreviewObj.h"
#include "shop/BoardSkin.h"

namespace korvan {

void GraphicPreviewObj::RegisterFields(engine::ComponentFields<GraphicPreviewObj>& f)
{
    f.Field("cellSize", &GraphicPreviewObj::cellSize);
}

void GraphicPreviewObj::Initialize()
{
    BoardSkin* skin = BoardPreviewObj::SkinOf(*this);
    if (!skin)
        return;
    if (!skin->deckObj)
        skin->SetPart(BoardSkin::Deck, 0);
    BoardPreviewObj::ShowParts(*skin, true, false);
    graphicRenderers.clear();
    if (skin->deckGraphic)
        graphicRenderers.push_back(skin->deckGraphic);
}

void GraphicPreviewObj::Skin(int32_t index)
{
    BoardSkin* skin = BoardPreviewObj::SkinOf(*this);
    if (!skin)
        return;
    if (!skin->deckObj)
        Initialize();
    // The board skin paints the deck's graphic renderers.
    skin->SetPart(BoardSkin::Graphic, index);
    // Taken afresh after painting, so the list follows the skin's current renderer and does not
    // grow.
    graphicRenderers.clear();
    if (skin->deckGraphic)
        graphicRenderers.push_back(skin->deckGraphic);
    // Last, so the fit measures the finished board.
    Fit();
}

} // namespace korvan
