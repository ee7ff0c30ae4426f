#pragma once

#include <cstdint>
#include <vector>

#include "core/GameData.h"
#include "core/InstancedDataSet.h"
#include "shop/BoardSkin.h"

namespace korvan {

// The board trucks: ResourceRoot + "/Datasets/Trucks", at most CAPACITY
// entries (the size of the player data's bitset).
class TruckDataSet : public InstancedDataSet<BoardSkin::TruckData> {
public:
    static constexpr const char* SET_NAME = "Trucks";
    static constexpr int32_t CAPACITY = static_cast<int32_t>(GameData::TRUCK_BYTES * 8);

    // Loaded on first use and kept; nullptr while it cannot be loaded.
    static TruckDataSet* instance() { return Instance<TruckDataSet>(); }

    // The prize pool: winnable active entries not owned yet (all winnable
    // active ones when every one is owned).
    std::vector<const BoardSkin::TruckData*> GetWinnableItems() const;

protected:
    void OnLoaded() override;
};

} // namespace korvan
