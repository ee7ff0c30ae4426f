#pragma once

#include <cstdint>
#include <vector>

#include "core/GameData.h"
#include "core/InstancedDataSet.h"
#include "shop/BoardSkin.h"

namespace korvan {

// The board decks: ResourceRoot + "/Datasets/Decks", at most CAPACITY
// entries (the size of the player data's bitset).
class DeckDataSet : public InstancedDataSet<BoardSkin::DeckData> {
public:
    static constexpr const char* SET_NAME = "Decks";
    static constexpr int32_t CAPACITY = static_cast<int32_t>(GameData::DECK_BYTES * 8);

    // Loaded on first use and kept; nullptr while it cannot be loaded.
    static DeckDataSet* instance() { return Instance<DeckDataSet>(); }

    // The prize pool: winnable active entries not owned yet (all winnable
    // active ones when every one is owned).
    std::vector<const BoardSkin::DeckData*> GetWinnableItems() const;

protected:
    void OnLoaded() override;
};

} // namespace korvan
