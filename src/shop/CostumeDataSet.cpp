/*
 * Filters the costume set by character or by what the player still lacks, and checks its size
 * after loading. Both queries build a fresh list.
 */
#include "shop/CostumeDataSet.h"

#include <string>

#include "engine/base/Log.h"
#include "shop/WinnableItems.h"

namespace korvan {

std::vector<int32_t> CostumeDataSet::GetCostumeIndices(int32_t character, bool activeOnly) const
{
    std::vector<int32_t> indices;
    for (const Costume::Data& costume : values())
        if (costume.characterIndex() == character && (!activeOnly || costume.active))
            indices.push_back(costume.index);
    return indices;
}

std::vector<const Costume::Data*> CostumeDataSet::GetWinnableItems(int32_t partIndex) const
{
    return WinnableItems(*this, [partIndex](const Costume::Data& costume) {
        // A negative part asks about the whole costume, 0 to 3 about that part alone.
        return partIndex < 0 ? GameData::GetCostumeAvailable(costume.index)
                             : GameData::GetCostumePartAvailable(costume.index, partIndex);
    });
}

void CostumeDataSet::OnLoaded()
{
    // With 24 bytes, CAPACITY is 24 * 8 / 4 = 48. Entries beyond it stay in the set.
    if (Length() > CAPACITY)
        engine::Log::Error("data set \"Costumes\": " + std::to_string(Length()) + " entries, but only the first " +
                           std::to_string(CAPACITY) + " can be owned");
}

} // namespace korvan
