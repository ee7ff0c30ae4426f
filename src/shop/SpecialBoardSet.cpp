/*
 * Picks the special boards that can be won, asking the player data by each entry's own index, and
 * checks the set's size on loading.
 */
#include "shop/SpecialBoardSet.h"

#include <string>

#include "engine/base/Log.h"
#include "shop/WinnableItems.h"

namespace korvan {

std::vector<const BoardSkin::SpecialBoardData*> SpecialBoardSet::GetWinnableItems() const
{
    return WinnableItems(*this, [](const BoardSkin::SpecialBoardData& entry) {
        return GameData::GetSpecialBoardAvailable(entry.index);
    });
}

void SpecialBoardSet::OnLoaded()
{
    // Only logged; the surplus entries stay in the set.
    if (Length() > CAPACITY)
        engine::Log::Error("data set \"SpecialBoards\": " + std::to_string(Length()) +
                           " entries, but only the first " + std::to_string(CAPACITY) + " can be owned");
}

} // namespace korvan
