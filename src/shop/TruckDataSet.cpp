/*
 * Builds the truck prize pool from the ownership state in GameData and reports a loaded set too
 * large for it.
 */
#include "shop/TruckDataSet.h"

#include <string>

#include "engine/base/Log.h"
#include "shop/WinnableItems.h"

namespace korvan {

std::vector<const BoardSkin::TruckData*> TruckDataSet::GetWinnableItems() const
{
    return WinnableItems(*this, [](const BoardSkin::TruckData& entry) {
        return GameData::GetBoardPartAvailable(entry.index, BoardSkin::Trucks);
    });
}

void TruckDataSet::OnLoaded()
{
    // This only logs; the surplus entries are not removed here.
    if (Length() > CAPACITY)
        engine::Log::Error("data set \"Trucks\": " + std::to_string(Length()) + " entries, but only the first " +
                           std::to_string(CAPACITY) + " can be owned");
}

} // namespace korvan
