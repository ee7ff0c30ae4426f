#pragma once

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
    // Creates the purchase manager with the game's product ids.
    static void CreateStore();
};

} // namespace korvan
