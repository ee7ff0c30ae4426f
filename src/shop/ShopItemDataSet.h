#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvan {

// The packaged catalogue of plain store items (coin packs, key packs, the
// two doublers, ad removal) with what one purchase gives: the data asset
// ResourceRoot + "/ShopItemDataSet", in the order the shop lists them.
//
//   {"data": [{"id": "kv.coinpack.1", "consumable": true, "icon": "path",
//              "coins": 1000, "keys": 0}, ...]}
//
// Consumable coin packs begin "kv.coinpack.", key packs "kv.keypack."; the
// non-consumables are "kv.coindoubler.1", "kv.keydoubler.1" and
// "korvan.removeads". Main thread only.
class ShopItemDataSet {
public:
    static constexpr const char* RESOURCE_NAME = "ShopItemDataSet";

    struct ShopItemData {
        // The store product id.
        std::string id;
        // Registered with the store as consumable.
        bool consumable = false;
        // Picture of the shop row (resource path).
        std::string icon;
        // What one purchase adds to the purchased totals.
        int32_t coins = 0;
        int32_t keys = 0;

        // The translations of "shopitem." + id and "shopitem." + id + ".desc".
        std::string GetTitle() const;
        std::string GetDescription() const;
    };

    std::vector<ShopItemData> data;
    // Item id to index in data; a repeated id maps to its later entry.
    std::unordered_map<std::string, int32_t> indexLookup;

    // Loaded on first use and kept; nullptr while it is missing or bad.
    static ShopItemDataSet* instance();
    static void SetInstance(std::unique_ptr<ShopItemDataSet> set);
    static void ResetInstance();
    // The item with that product id; nullptr when there is none.
    static const ShopItemData* GetItem(std::string_view productId);

    static std::unique_ptr<ShopItemDataSet> FromJson(const nlohmann::ordered_json& document, std::string_view source,
                                                     std::string* error = nullptr);
    // Builds indexLookup for data.
    void BuildLookup();
};

} // namespace korvan
