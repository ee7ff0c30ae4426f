#pragma once

#include <cstdint>
#include <string>

#include "shop/PurchasePacks.h"

namespace korvan {

// The game's offer popups, registered at start-up from what the shop sells:
// each pack in its window that the player does not own yet (taking it opens
// the pack screen, as the pack's link does), a coin video (a rewarded video
// for coins) and the shop's coin packs for a player short of coins. Each
// waits for enough runs played, a warm-up after start-up, and a cool-off
// between showings. The front screen asks for the best one of its group when
// the player comes back from a run.
class OfferWiring {
public:
    // Runs played before each offer is made.
    static constexpr uint64_t PACK_RUNS = 3;
    static constexpr uint64_t VIDEO_RUNS = 2;
    static constexpr uint64_t COIN_PACK_RUNS = 5;
    // The coin-pack offer is for a player holding fewer coins than this.
    static constexpr int32_t COIN_PACK_BELOW = 500;
    // Seconds after start-up before the first offer, and between showings.
    static constexpr float WARMUP_SECONDS = 60.0f;
    static constexpr float PACK_COOLOFF_SECONDS = 24.0f * 3600.0f;
    static constexpr float VIDEO_COOLOFF_SECONDS = 2.0f * 3600.0f;
    static constexpr float COIN_PACK_COOLOFF_SECONDS = 12.0f * 3600.0f;
    // Priorities: a pack before the coin offers.
    static constexpr int32_t PACK_PRIORITY = 2;
    static constexpr int32_t COINS_PRIORITY = 1;
    static constexpr const char* VIDEO_TAG = "coin-video";
    static constexpr const char* COIN_PACK_TAG = "coin-packs";
    static constexpr const char* VIDEO_PLACEMENT = "OfferCoinsVideo";

    // The tag of a pack's offer.
    static std::string PackTag(const std::string& packProductId) { return "pack-" + packProductId; }

    // Registers the offers (once a process) and marks the end of every run
    // for the front screen.
    static void Wire();
    // Registers the offer of a pack (a pack downloaded later gets its offer
    // then); nothing when the pack has one already.
    static void OfferPack(const PurchasePacks::PackRef& pack);
};

} // namespace korvan
