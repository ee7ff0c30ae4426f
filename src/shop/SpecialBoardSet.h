#pragma once

#include <cstdint>
#include <vector>

#include "core/GameData.h"
#include "core/InstancedDataSet.h"
#include "shop/BoardSkin.h"

namespace korvan {

// The special boards: ResourceRoot + "/Datasets/SpecialBoards", at most
// CAPACITY entries (the size of the player data's bitset). Each ID is the
// store product id that sells the board.
class SpecialBoardSet : public InstancedDataSet<BoardSkin::SpecialBoardData> {
public:
    static constexpr const char* SET_NAME = "SpecialBoards";
    static constexpr int32_t CAPACITY = static_cast<int32_t>(GameData::SPECIAL_BOARD_BYTES * 8);

    // Loaded on first use and kept; nullptr while it cannot be loaded.
    static SpecialBoardSet* instance() { return Instance<SpecialBoardSet>(); }

    // The prize pool: winnable active boards not owned yet (all winnable
    // active ones when every one is owned).
    std::vector<const BoardSkin::SpecialBoardData*> GetWinnableItems() const;

protected:
    void OnLoaded() override;
};

} // namespace korvan
