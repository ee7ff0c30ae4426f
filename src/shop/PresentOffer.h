#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shop/ItemPrize.h"

namespace engine {
class SeededRandom;
}

namespace korvan {

// The free present the front end offers: the timed daily present (coins or
// keys, due before the first one and 6 hours after the last) and, during a
// season that hands out presents, one item present a day whose kind follows
// the streak of days in a row. Collecting grants what the present holds
// and stamps it in the player data (the caller saves).
class PresentOffer {
public:
    enum class Type : int32_t { Coin = 0, Key = 1, Item = 2 };

    static constexpr int32_t COIN_STACK = 25;
    static constexpr int32_t COIN_STACK_MIN_COUNT = 1;
    static constexpr int32_t COIN_STACK_MAX_COUNT = 4; // exclusive
    static constexpr int32_t KEY_MIN_COUNT = 1;
    static constexpr int32_t KEY_MAX_COUNT = 2;
    static constexpr double KEY_CHANCE = 0.5;
    static constexpr int32_t FIRST_PRESENT_COINS = 100;

    Type type = Type::Coin;
    // Coins or keys won; 0 for an item present.
    int32_t value = 0;
    bool season = false;

    // What an item present gave when collected: the prizes won (one, three
    // for the board combo, none from the fifth day of a streak on) and the
    // caption of its popup.
    struct ItemResult {
        std::vector<ItemPrize> prizes;
        std::string caption;
    };

    // The present on offer now: the daily one first, else the season's;
    // nullopt when neither is due.
    static std::optional<PresentOffer> TryGet(engine::SeededRandom& random);
    // The daily present after n presents collected.
    static PresentOffer CreateDaily(int32_t collected, engine::SeededRandom& random);
    static PresentOffer CreateSeason();

    // Grants the coins or keys, or draws the season's prizes by the streak,
    // and stamps the present. Running it again (the doubler) grants and
    // stamps once more.
    ItemResult Collect(engine::SeededRandom& random) const;
};

} // namespace korvan
