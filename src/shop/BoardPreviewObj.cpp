/*
 * Dresses a shop preview with one deck or one set of trucks, using the BoardSkin on the preview's
 * model. Initialize shows only the configured part, and Skin puts in the entry at an index, paints
 * it, hides the other part and fits the result. Both do nothing when the model has no skin.
 */
#include "shop/BoardPreviewObj.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "shop/BoardSkin.h"

namespace korvan {

void BoardPreviewObj::RegisterFields(engine::ComponentFields<BoardPreviewObj>& f)
{
    f.Field("part", &BoardPreviewObj::part).Field("cellSize", &BoardPreviewObj::cellSize);
}

BoardSkin* BoardPreviewObj::SkinOf(const ItemPreviewObject& preview)
{
    engine::Transform* m = preview.model();
    BoardSkin* skin = m ? m->gameObject()->GetComponent<BoardSkin>() : nullptr;
    // Setup finds the roots that ShowParts switches. It is not repeated, as it would put the
    // chosen entries back to entry 0.
    if (skin && !skin->setup)
        skin->Setup();
    return skin;
}

void BoardPreviewObj::ShowParts(BoardSkin& skin, bool deck, bool trucks)
{
    // The roots are switched, not the models under them, so the choice outlasts the replacement of
    // a model.
    if (skin.deckRoot)
        skin.deckRoot->gameObject()->SetActive(deck);
    if (skin.trucksRoot)
        skin.trucksRoot->gameObject()->SetActive(trucks);
}

void BoardPreviewObj::Initialize()
{
    if (BoardSkin* skin = SkinOf(*this))
        ShowParts(*skin, part != BoardSkin::Trucks, part == BoardSkin::Trucks);
}

void BoardPreviewObj::Skin(int32_t index)
{
    BoardSkin* skin = SkinOf(*this);
    if (!skin)
        return;
    skin->SetPart(part == BoardSkin::Trucks ? BoardSkin::Trucks : BoardSkin::Deck, index);
    // A new part comes bare: it wears the skin's graphic (the first one).
    skin->UpdateGraphic();
    ShowParts(*skin, part != BoardSkin::Trucks, part == BoardSkin::Trucks);
    Fit();
}

} // namespace korvan
