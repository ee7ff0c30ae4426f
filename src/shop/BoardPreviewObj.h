#pragma once

#include <cstdint>

#include "engine/scene/ComponentRegistry.h"
#include "shop/ItemPreviewObject.h"

namespace korvan {

class BoardSkin;

// The preview of a deck ("Deck") or of trucks ("Trucks"): a board under
// "Model" (a `BoardSkin` with "Deck" and "Trucks" children) showing only
// that part, rebuilt from the part's model at each dressing.
class BoardPreviewObj : public ItemPreviewObject {
public:
    static void RegisterFields(engine::ComponentFields<BoardPreviewObj>& f);

    // BoardSkin::PartType: Deck or Trucks.
    int32_t part = 0;

    void Initialize() override;
    void Skin(int32_t index) override;

    // The board skin under "Model", set up; null without one.
    static BoardSkin* SkinOf(const ItemPreviewObject& preview);
    // Shows only the deck root, the trucks root or both.
    static void ShowParts(BoardSkin& skin, bool deck, bool trucks);
};

} // namespace korvan
