#include "flow/PurchaseWiring.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "flow/KorvanGlobal.h"
#include "online/Analytics.h"
#include "online/DownloadCache.h"
#include "online/ZindleKey.h"
#include "shop/PurchasePacks.h"
#include "shop/StoreManager.h"
#include "ui/Translation.h"

namespace korvan {

namespace {

// The pack documents' own cache: persistent, no limit, not encrypted.
DownloadCache& PackCache()
{
    static auto* cache = new DownloadCache(PurchasePacks::CACHE_NAME, false, -1, false);
    return *cache;
}

} // namespace

void PurchaseWiring::LoadPacks()
{
    PurchasePacks::verify.Set([](std::string_view text) { return ZindleKey::GetVerifiedString(text); });
    PurchasePacks::translate.Set([](std::string_view key) { return Translation::Get(key); });
    PurchasePacks::cachedTexts.Set([] {
        std::vector<std::string> texts;
        DownloadCache& cache = PackCache();
        for (const std::string& name : cache.FileNames()) {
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
        if (text.empty()) {
            cache.RemoveFile(productId);
            return;
        }
        if (!cache.SetFileUsed(productId))
            return;
        std::ofstream out(cache.GetPath(DownloadCache::SafeEntryName(productId)), std::ios::binary | std::ios::trunc);
        out << text;
    });
    KorvanGlobal::validPacks.Set([] {
        std::vector<KorvanGlobal::PackInfo> packs;
        for (const auto& pack : PurchasePacks::GetAllValidPacks())
            packs.push_back({pack->productID, pack->GetTitle()});
        return packs;
    });
    PurchasePacks::LoadAllFromCache();
    PurchasePacks::LoadAllFromResources();
}

void PurchaseWiring::CreateStore()
{
    StoreManager::iapEvent.Set([](std::string_view action, std::string_view id) { Analytics::IAPEvent(action, id); });
    StoreManager::transactionEvent.Set(
        [](std::string_view id, double price, std::string_view currency, std::string_view receipt) {
            Analytics::Transaction(id, price, currency, receipt);
        });
    StoreManager::Create(&KorvanGlobal::NonConsumableProductIds, &KorvanGlobal::ConsumableProductIds);
}

} // namespace korvan
