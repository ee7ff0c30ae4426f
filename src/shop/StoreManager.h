#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "platform/LocalStore.h"

namespace korvan {

// One product's store information, as cached.
struct StoreProduct {
    std::string productIdentifier;
    std::string localizedTitle;
    std::string localizedDescription;
    std::string price; // formatted, shown as is
    std::string priceCurrencyCode;
    int64_t priceAmountMicros = 0;
    engine::UtcDateTime validTil{};

    // Writes priceAmountMicros (× 1,000,000, truncated toward zero).
    void SetLocalizedPrice(double price);
};
using StoreProductRef = std::shared_ptr<StoreProduct>;

// The single gateway between the game and the platform's purchasing
// service: it registers every product the game sells, keeps a short-lived
// cache of the store's product information, answers screens' requests for
// it in order, starts purchases, hands each delivered product id to the
// player data for the grant and raises TransactionUpdateEvent, which the
// shop, pack, selection and game-over screens follow.
//
// A consumable is granted once per purchase: before the grant the
// manager notes the transaction and the purchased totals the grant will
// reach in its ledger (beside the save), the grant writes the save, and
// only then is the purchase confirmed to the store. A purchase the store
// delivers again (a retry, or the next start after the game died between
// the grant and the confirmation) whose grant is already on disk is only
// confirmed; a failed save is taken back by the player data, so its retry
// repeats the save. Lives on the global object.
class StoreManager : public engine::Component {
public:
    enum class SKPaymentTransactionState { Purchasing = 0, Purchased = 1, Failed = 2, Deferred = 3, Canceled = 4 };
    enum class ProcessResult { Complete = 0, Pending = 1 };

    using TransactionUpdateHandler = std::function<void(const std::string&, SKPaymentTransactionState)>;
    using StoreProductHandler = std::function<void(const std::map<std::string, StoreProductRef>&)>;
    using OperationResultHandler = std::function<void(bool)>;

    struct ProductRequest {
        engine::UtcDateTime timeout{};
        std::vector<std::string> productIds;
        StoreProductHandler handler;
    };

    static constexpr const char* LEDGER_FILE = "purchases.json";
    // Granted transactions remembered (the oldest are dropped beyond this).
    static constexpr size_t LEDGER_LIMIT = 512;

    static std::string identifierSuffix;
    static StoreManager* instance;
    // Registered ids: true for consumables.
    static std::map<std::string, bool, std::less<>> productDefinitions;
    static std::deque<ProductRequest> productRequestQueue;
    static std::map<std::string, StoreProductRef, std::less<>> cachedStoreProducts;
    static engine::Event<const std::string&, SKPaymentTransactionState> TransactionUpdateEvent;

    // Analytics of the purchases (installed by the wiring).
    static engine::Hook<void(std::string_view action, std::string_view productId)> iapEvent;
    static engine::Hook<void(std::string_view productId, double price, std::string_view currency,
                             std::string_view receipt)>
        transactionEvent;
    // Runs after a consumable's grant is on disk and before the store is
    // told (the crash tests stop the process here).
    static engine::Hook<void(std::string_view transactionId)> afterGrantBeforeConfirm;

    // Start-up registration: once (nothing when a manager exists).
    static StoreManager* Create(std::function<std::vector<std::string>()> nonConsumableIds,
                                std::function<std::vector<std::string>()> consumableIds);
    static bool IsRegistered(std::string_view productId);
    // Registers an id found after start-up (a downloaded pack).
    static void RegisterNonConsumable(std::string_view productId);
    static void GetStoreProducts(std::vector<std::string> productIds, StoreProductHandler handler);
    static bool RequestProductPayment(std::string_view productId);
    static void RestorePurchases(OperationResultHandler handler);
    static void BroadcastTransactionUpdate(const std::string& productId, SKPaymentTransactionState state);
    static bool IsTransactionDeferred(std::string_view) { return false; }
    static bool IsAnyTransactionDeferred() { return false; }
    static StoreProductRef GetCachedProductInfo(std::string_view productId, engine::UtcDateTime validAtTime);
    // All requested ids, all fresh now; nullopt as soon as one is missing or stale.
    static std::optional<std::map<std::string, StoreProductRef>> GetCachedProductInfos(
        const std::vector<std::string>& productIds);
    std::map<std::string, StoreProductRef> GetProducts(const std::vector<std::string>& productIds) const;
    static void EnableAppReceiptRefresh() {}
    static const char* StateName(SKPaymentTransactionState state);
    bool isInitalised() const { return initialised_; }

    // The purchasing service's listener.
    void OnInitializeFailed(std::string_view) {}
    ProcessResult ProcessPurchase(const platform::LocalStore::Purchase& purchase);
    void OnPurchaseFailed(std::string_view productId, platform::LocalStore::FailureReason reason);
    void OnInitialized();
    void OnPurchaseDeferred(std::string_view productId);

    // Forgets the process-wide state (tests, and a process shutting down).
    static void ResetForTesting();

    void Update() override;
    void OnDestroy() override;

private:
    class Listener;
    void Refresh();
    static void IssueNextProductRequest();
    void RequestProducts();
    void ScheduleRetry(platform::LocalStore::Purchase purchase);
    // The ledger: whether a consumable's grant is on disk already, and
    // the notes around a grant.
    bool AlreadyGranted(const std::string& transactionId) const;
    bool NoteGranting(const std::string& transactionId, int32_t coinsAfter, int32_t keysAfter);
    void NoteGranted(const std::string& transactionId);
    void LoadLedger();
    bool SaveLedger() const;

    struct Granting {
        int32_t coinsAfter = 0;
        int32_t keysAfter = 0;
    };
    std::unique_ptr<Listener> listener_;
    bool initialised_ = false;
    bool fetching_ = false;
    std::map<std::string, Granting> granting_;
    std::deque<std::string> granted_;
};

} // namespace korvan
