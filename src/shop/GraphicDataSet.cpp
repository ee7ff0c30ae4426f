/*
 * Picks out the graphics a prize draw can give and reports a graphic set too long for the
 * ownership bits.
 */
#include "shop/GraphicDataSet.h"

#include <string>

#include "engine/base/Log.h"
#include "shop/WinnableItems.h"

namespace korvan {

std::vector<const BoardSkin::GraphicData*> GraphicDataSet::GetWinnableItems() const
{
    return WinnableItems(*this, [](const BoardSkin::GraphicData& entry) {
        return GameData::GetBoardPartAvailable(entry.index, BoardSkin::Graphic);
    });
}

void GraphicDataSet::OnLoaded()
{
    // Nothing is removed here: entries past the limit stay in the set.
    if (Length() > CAPACITY)
        engine::Log::Error("data set \"Graphics\": " + std::to_string(Length()) + " entries, but only the first " +
                           std::to_string(CAPACITY) + " can be owned");
}

} // namespace korvan
