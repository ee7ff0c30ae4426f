#pragma once

#include <cstddef>
#include <string>

namespace korvan {

// The start-up steps of the purchases: the purchase packs (the signed
// documents of their download cache, then the packaged ones) and the
// purchase manager over the platform's store, with what each asks of the
// online services (signature check, pack cache, analytics) and of the
// notifications.
class PurchaseWiring {
public:
    // Installs the packs' hooks and loads them: cache first, then assets.
    static void LoadPacks();
    // Fetches the signed pack documents the master configuration lists
    // ("packsList": a JSON array of addresses, relative ones beside the
    // list); each that verifies and is new is kept in the pack cache,
    // registered and offered with the store at once. Documents that do not
    // verify are dropped.
    static void DownloadPacks();
    // One downloaded document; false when it is not a signed new pack.
    static bool AcceptDownloadedPack(const std::string& text);
    static constexpr size_t MAX_DOWNLOADED_PACKS = 32;
    // Creates the purchase manager with the game's product ids.
    static void CreateStore();
};

} // namespace korvan
