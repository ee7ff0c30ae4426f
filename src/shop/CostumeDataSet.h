#pragma once

#include <cstdint>
#include <vector>

#include "core/GameData.h"
#include "core/InstancedDataSet.h"
#include "shop/Costume.h"

namespace korvan {

// The costumes of both characters: ResourceRoot + "/Datasets/Costumes", at
// most CAPACITY entries (four bits each in the player data's 24 bytes).
// Each ID is the store product id that sells the costume; the set holds the
// default costumes (0 for character 0, 20 for character 1) and "m.xmas1".
class CostumeDataSet : public InstancedDataSet<Costume::Data> {
public:
    static constexpr const char* SET_NAME = "Costumes";
    static constexpr int32_t CAPACITY =
        static_cast<int32_t>(GameData::COSTUME_BYTES * 8 / GameData::PARTS_PER_COSTUME);

    // Loaded on first use and kept; nullptr while it cannot be loaded.
    static CostumeDataSet* instance() { return Instance<CostumeDataSet>(); }

    // The indices of the costumes (all, or the active ones) of a character,
    // in set order.
    std::vector<int32_t> GetCostumeIndices(int32_t character, bool activeOnly) const;

    // The prize pool for one body part (0 to 3: costumes whose part is not
    // owned) or for whole costumes (negative: costumes not owned on all four
    // parts); all winnable active costumes when none is left.
    std::vector<const Costume::Data*> GetWinnableItems(int32_t partIndex) const;

protected:
    void OnLoaded() override;
};

} // namespace korvan
