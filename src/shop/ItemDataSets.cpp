/*
 * Fills the callback slots of the player data and the audio manager with functions that look
 * things up in the item data sets. The sets are fetched inside the callbacks, so a set that could
 * not be loaded at one call is asked for again at the next. A failed lookup comes back as -1 or an
 * empty optional, while the counts fall back to the capacity.
 */
#include "shop/ItemDataSets.h"

#include "core/AudioManager.h"
#include "core/GameData.h"
#include "shop/CharacterDataSet.h"
#include "shop/CostumeDataSet.h"
#include "shop/DeckDataSet.h"
#include "shop/GraphicDataSet.h"
#include "shop/PurchasePacks.h"
#include "shop/ShopItemDataSet.h"
#include "shop/SpecialBoardSet.h"
#include "shop/TruckDataSet.h"

namespace korvan {

namespace {

// A plain function per set, so its address can fill a slot directly; -1 when the set is not
// loaded.
template <class Set>
int32_t IndexIn(std::string_view id)
{
    const Set* set = Set::instance();
    return set ? set->GetIndex(id) : -1;
}

} // namespace

void ItemDataSets::InstallGameDataServices()
{
    auto& services = GameData::services;
    services.costumeIndexOf = &IndexIn<CostumeDataSet>;
    services.costumeCharacter = [](int32_t costumeIndex) -> int32_t {
        const CostumeDataSet* set = CostumeDataSet::instance();
        const Costume::Data* costume = set ? set->GetData(costumeIndex) : nullptr;
        // -1 covers both a missing set and an index without an entry.
        return costume ? costume->characterIndex() : -1;
    };
    // Without a set the save's indices are checked against the capacities
    // alone, so a missing set never resets the player's selection.
    services.costumeCount = [] {
        const CostumeDataSet* set = CostumeDataSet::instance();
        return set ? set->Length() : CostumeDataSet::CAPACITY;
    };
    services.specialBoardCount = [] {
        const SpecialBoardSet* set = SpecialBoardSet::instance();
        return set ? set->Length() : SpecialBoardSet::CAPACITY;
    };

    auto& purchases = GameData::purchaseServices;
    purchases.shopItem = [](std::string_view productId) -> std::optional<GameData::PurchaseServices::ShopItem> {
        const auto* item = ShopItemDataSet::GetItem(productId);
        if (!item)
            return std::nullopt;
        return GameData::PurchaseServices::ShopItem{item->coins, item->keys};
    };
    purchases.specialBoardIndexOf = &IndexIn<SpecialBoardSet>;
    purchases.truckIndexOf = &IndexIn<TruckDataSet>;
    purchases.deckIndexOf = &IndexIn<DeckDataSet>;
    purchases.graphicIndexOf = &IndexIn<GraphicDataSet>;
    purchases.packProductIds = [](std::string_view productId) -> std::optional<std::vector<std::string>> {
        auto pack = PurchasePacks::GetPackFromPackProductID(productId);
        // No pack under that id gives nullopt, which the caller can tell from a pack with an empty
        // list.
        if (!pack)
            return std::nullopt;
        return pack->productIDs;
    };

    AudioManager::applyCharacterOverrides.Set(&CharacterDataSet::ApplyOverrides);
}

} // namespace korvan
