/*
 * Connects the purchase packs, their disk cache, the store, analytics and the settings screen
 * through hooks, so that none of them calls the others directly. LoadPacks installs the pack
 * hooks, loads what is on the device and then starts the download. The download ends in
 * AcceptDownloadedPack, once for each document that arrives, possibly long after LoadPacks has
 * returned. CreateStore sets the analytics hooks before it creates the store manager.
 */
#include "flow/PurchaseWiring.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "flow/KorvanGlobal.h"
#include "flow/OfferWiring.h"
#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "online/Analytics.h"
#include "online/CloudConfig.h"
#include "online/DownloadCache.h"
#include "online/ZindleKey.h"
#include "shop/PurchasePacks.h"
#include "screens/SettingsScreen.h"
#include "shop/StoreManager.h"
#include "ui/Translation.h"

namespace korvan {

namespace {

// The pack documents' own cache: persistent, no limit, not encrypted.
DownloadCache& PackCache()
{
    // Made on first use and never deleted, so callbacks that run late in the process can still use
    // it.
    static auto* cache = new DownloadCache(PurchasePacks::CACHE_NAME, false, -1, false);
    return *cache;
}

} // namespace

void PurchaseWiring::LoadPacks()
{
    // The hooks must be in place before the loads at the end of this method, which rely on them to
    // read and check the documents.
    PurchasePacks::verify.Set([](std::string_view text) { return ZindleKey::GetVerifiedString(text); });
    PurchasePacks::translate.Set([](std::string_view key) { return Translation::Get(key); });
    PurchasePacks::cachedTexts.Set([] {
        std::vector<std::string> texts;
        DownloadCache& cache = PackCache();
        for (const std::string& name : cache.FileNames()) {
            // Binary mode keeps the bytes as they were stored; the signature covers the text, so a
            // changed line ending could spoil it. A file that does not open is skipped and the
            // rest still load.
            std::ifstream in(cache.GetPath(name), std::ios::binary);
            if (!in)
                continue;
            std::ostringstream text;
            text << in.rdbuf();
            texts.push_back(text.str());
        }
        return texts;
    });
    PurchasePacks::writeCache.Set([](std::string_view productId, std::string_view text) {
        DownloadCache& cache = PackCache();
        // An empty text is the request to delete the entry, not to store an empty file.
        if (text.empty()) {
            cache.RemoveFile(productId);
            return;
        }
        if (!cache.SetFileUsed(productId))
            return;
        // A failure to create the folder is not thrown; the stream then fails to open and the pack
        // is simply not cached.
        std::error_code ec;
        std::filesystem::create_directories(cache.cachePath(), ec);
        std::ofstream out(cache.GetPath(DownloadCache::SafeEntryName(productId)), std::ios::binary | std::ios::trunc);
        out << text;
    });
    // The list is built on each call, so it follows packs added later and the titles as they are
    // at that moment.
    KorvanGlobal::validPacks.Set([] {
        std::vector<KorvanGlobal::PackInfo> packs;
        for (const auto& pack : PurchasePacks::GetAllValidPacks())
            packs.push_back({pack->productID, pack->GetTitle()});
        return packs;
    });
    PurchasePacks::LoadAllFromCache();
    PurchasePacks::LoadAllFromResources();
    // Runs after both local loads, so a listed document is judged as new against the packs already
    // on the device.
    DownloadPacks();
}

bool PurchaseWiring::AcceptDownloadedPack(const std::string& text)
{
    auto pack = PurchasePacks::ParsePack(text);
    if (!pack) {
        engine::Log::Warning("purchase packs: a downloaded pack document is not a signed pack; ignored");
        return false;
    }
    // A pack that is not added ends here without a warning, and before the cache, the store and
    // the offers hear of it.
    if (!PurchasePacks::AddPack(pack))
        return false;
    PurchasePacks::CachePack(*pack);
    StoreManager::RegisterNonConsumable(pack->productID);
    OfferWiring::OfferPack(pack);
    return true;
}

void PurchaseWiring::DownloadPacks()
{
    CloudConfig::GetCurrent([](std::shared_ptr<CloudConfig> config) {
        // No configuration, or one without a list, is a normal case: the packs already loaded stay
        // as they are.
        if (!config || !config->packsListUri || config->packsListUri->empty())
            return;
        const std::string list = *config->packsListUri;
        // Downloads pass through a cache of their own; what is accepted is
        // written to the pack cache by product id.
        static auto* downloads = new DownloadCache("PurchasePackDownloads", true, 64, false);
        downloads->FetchText(list, [list](std::optional<std::string> text) {
            if (!text)
                return;
            // With exceptions off, malformed text gives a discarded value, which fails the array
            // test like any other non-array.
            const auto doc = nlohmann::json::parse(*text, nullptr, false);
            if (!doc.is_array())
                return;
            // Keeps everything up to the last slash: "a/b/list.json" gives "a/b/". Without a
            // slash, rfind's npos plus one wraps to 0 and the folder is empty.
            const std::string folder = list.substr(0, list.rfind('/') + 1);
            size_t n = 0;
            for (const auto& entry : doc) {
                // Only strings count towards the limit, as the test for a string comes first. The
                // 33rd string and those after it are skipped; an entry dropped later for its
                // scheme has still used up a place.
                if (!entry.is_string() || ++n > MAX_DOWNLOADED_PACKS)
                    continue;
                std::string address = entry.get<std::string>();
                if (address.find("://") == std::string::npos)
                    address = folder + address;
                // Checked after the folder is added, so the scheme of a relative entry is the
                // list's own.
                if (!address.starts_with("http://") && !address.starts_with("https://"))
                    continue;
                downloads->FetchText(address, [](std::optional<std::string> pack) {
                    if (pack)
                        AcceptDownloadedPack(*pack);
                });
            }
        });
    });
}

void PurchaseWiring::CreateStore()
{
    StoreManager::iapEvent.Set([](std::string_view action, std::string_view id) { Analytics::IAPEvent(action, id); });
    StoreManager::transactionEvent.Set(
        [](std::string_view id, double price, std::string_view currency, std::string_view receipt) {
            Analytics::Transaction(id, price, currency, receipt);
        });
    // The manager is given the addresses of the product id lists.
    StoreManager::Create(&KorvanGlobal::NonConsumableProductIds, &KorvanGlobal::ConsumableProductIds);
    // The valid packs' store notifications take their titles.
    KorvanGlobal::RefreshPackNotificationTranslations();
    SettingsScreen::restorePurchases.Set(
        [](std::function<void(bool)> done) { StoreManager::RestorePurchases(std::move(done)); });
}

} // namespace korvan
