#pragma once

namespace korvan {

// The wiring between the item data sets and the layers below them: the
// player data asks the sets for costume indices, characters and counts and
// for the items behind store product ids, and the audio manager for the
// current character's voice. The start-up wiring calls this once.
class ItemDataSets {
public:
    static void InstallGameDataServices();
};

} // namespace korvan
