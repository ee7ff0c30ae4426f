#pragma once

#include <cstdint>
#include <vector>

#include "core/GameData.h"
#include "core/InstancedDataSet.h"
#include "shop/BoardSkin.h"

namespace korvan {

// The board graphics: ResourceRoot + "/Datasets/Graphics", at most CAPACITY
// entries (the size of the player data's bitset).
class GraphicDataSet : public InstancedDataSet<BoardSkin::GraphicData> {
public:
    static constexpr const char* SET_NAME = "Graphics";
    static constexpr int32_t CAPACITY = static_cast<int32_t>(GameData::GRAPHIC_BYTES * 8);

    // Loaded on first use and kept; nullptr while it cannot be loaded.
    static GraphicDataSet* instance() { return Instance<GraphicDataSet>(); }

    // The prize pool: winnable active entries not owned yet (all winnable
    // active ones when every one is owned).
    std::vector<const BoardSkin::GraphicData*> GetWinnableItems() const;

protected:
    void OnLoaded() override;
};

} // namespace korvan
