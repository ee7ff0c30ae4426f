#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/Hook.h"

namespace korvan {

// The process-wide registry of purchase packs: store products that unlock
// a set of customisation items at once. Packs come from the packaged pack
// assets (ResourceRoot + "/Packs") and from signed pack documents kept in
// the "PurchasePacks" download cache; a pack may carry an availability
// window and is offered only inside it.
//
// A signed document's content is one JSON object:
//   {"productID": "kv.pack.x", "title": "key", "description": "...",
//    "items": ["m.punk", ...], "availableFrom": <file time>, "availableTo": <file time>}
// with the window in Windows file time (100 ns since 1601-01-01 UTC). A
// document whose signature does not verify is ignored as a whole.
class PurchasePacks {
public:
    static constexpr const char* CACHE_NAME = "PurchasePacks";
    static constexpr const char* RESOURCE_FOLDER = "Packs";
    // Ticks between 0001-01-01 and 1601-01-01.
    static constexpr int64_t FILE_TIME_OFFSET = 504'911'232'000'000'000;

    class Pack {
    public:
        std::string productID;
        int32_t priceTier = 1;
        std::vector<std::string> productIDs; // "" for a non-string entry of a document
        engine::UtcDateTime validFrom{};
        engine::UtcDateTime validTo{};
        bool usingDate = false;
        bool forceInvalid = false;
        std::string title; // translation key
        std::string description;
        std::string raw; // the signed text it was read from ("" for assets)

        // The translated title (the key itself without translation).
        std::string GetTitle() const;
        bool isValid() const;
        bool isValidOn(engine::UtcDateTime t) const;
        void SetValidPeriod(engine::UtcDateTime start, engine::UtcDateTime end);
    };
    using PackRef = std::shared_ptr<Pack>;

    // What the registry asks of the online layer and the UI; installed by
    // the start-up wiring. Unset: nothing verifies, the cache is empty,
    // titles read as their keys.
    // The content of a signed text when its signature verifies.
    static engine::Hook<std::optional<std::string>(std::string_view signedText)> verify;
    // The texts of every entry of the pack cache.
    static engine::Hook<std::vector<std::string>()> cachedTexts;
    // Writes (or, with an empty text, removes) the cache entry of a pack.
    static engine::Hook<void(std::string_view productId, std::string_view text)> writeCache;
    static engine::Hook<std::string(std::string_view key)> translate;

    static void LoadAllFromCache();
    static void LoadAllFromResources();
    // False (nothing changed) for a pack without product id or whose id is
    // registered already.
    static bool AddPack(PackRef pack);
    static void RemovePack(const PackRef& pack);
    static void CachePack(const Pack& pack);
    static void UnCachePack(const Pack& pack);
    // The pack of a signed document; null when the signature does not
    // verify or the document is not a pack.
    static PackRef ParsePack(std::string_view text);
    // The pack of a packaged asset (JSON of the asset's fields).
    static PackRef BuildPack(std::string_view assetJson);

    static const std::vector<PackRef>& GetAllPacks();
    static std::vector<PackRef> GetAllValidPacks();
    static std::vector<std::string> GetPackIDs();
    static PackRef GetPackFromPackProductID(std::string_view productID);
    // Every pack containing the item; nullopt when none does.
    static std::optional<std::vector<PackRef>> GetPacksFromBundledItemProductID(std::string_view itemId);
    static void Clear();

private:
    static std::vector<std::pair<std::string, PackRef>> packs_;
    static std::map<std::string, std::vector<std::pair<std::string, PackRef>>, std::less<>> itemsInPacks_;
    static std::optional<std::vector<PackRef>> cachedList_;
};

} // namespace korvan
