/*
 * Picks out the decks a prize draw can give and reports a deck set too long for the ownership
 * bits.
 */
#include "shop/DeckDataSet.h"

#include <string>

#include "engine/base/Log.h"
#include "shop/WinnableItems.h"

namespace korvan {

std::vector<const BoardSkin::DeckData*> DeckDataSet::GetWinnableItems() const
{
    return WinnableItems(*this, [](const BoardSkin::DeckData& entry) {
        return GameData::GetBoardPartAvailable(entry.index, BoardSkin::Deck);
    });
}

void DeckDataSet::OnLoaded()
{
    // Exactly CAPACITY entries pass; a longer set is logged, not cut.
    if (Length() > CAPACITY)
        engine::Log::Error("data set \"Decks\": " + std::to_string(Length()) + " entries, but only the first " +
                           std::to_string(CAPACITY) + " can be owned");
}

} // namespace korvan
