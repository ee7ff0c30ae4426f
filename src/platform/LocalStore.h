#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The platform's purchasing service: products registered by id and kind,
// their store texts and prices, purchases, confirmation of pending
// purchases and restore. Callbacks arrive on the main thread from
// DispatchEvents (called once a frame), never from inside a request.
//
// Desktop stand-in: a local store. Its prices come from a small tier table
// in the player's currency (from the device's country); its records (owned
// non-consumables, purchases delivered but not yet confirmed) live in one
// JSON file in the folder it is given, so a purchase the game did not
// confirm is delivered again at the next start, as a real store does. The
// outcome of the next purchases is a setting: success (the default),
// cancel, fail or pending (awaiting approval; ApproveDeferred completes it).
class LocalStore {
public:
    enum class ProductType { Consumable, NonConsumable };
    enum class FailureReason { UserCancelled, PaymentDeclined, ProductUnavailable, PurchasingUnavailable };
    enum class Outcome { Success, Cancel, Fail, Pending };
    enum class ProcessResult { Complete, Pending };

    struct ProductDefinition {
        std::string id;
        ProductType type = ProductType::NonConsumable;
    };
    struct Product {
        std::string id;
        ProductType type = ProductType::NonConsumable;
        std::string title;
        std::string description;
        std::string priceText;    // formatted in the currency, e.g. "€1.09"
        std::string currencyCode; // ISO 4217
        double price = 0.0;
        bool hasReceipt = false; // an owned non-consumable
        std::string receipt;
    };
    struct Purchase {
        std::string productId;
        std::string transactionId;
        std::string receipt;
        ProductType type = ProductType::NonConsumable;
    };

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnInitialized() = 0;
        virtual void OnInitializeFailed(std::string_view reason) = 0;
        // Complete confirms the purchase at once; Pending keeps it until
        // ConfirmPendingPurchase (and delivers it again at the next start).
        virtual ProcessResult ProcessPurchase(const Purchase& purchase) = 0;
        virtual void OnPurchaseFailed(std::string_view productId, FailureReason reason) = 0;
        // A purchase waits for approval outside the game.
        virtual void OnPurchaseDeferred(std::string_view productId) = 0;
    };

    // The folder of the store's records (created when needed) and the
    // country whose currency prices are shown in ("" for the device's).
    static void Configure(std::filesystem::path folder, std::string country = {});
    // Starts the service with the products; OnInitialized (or, without a
    // configured folder, OnInitializeFailed) follows from DispatchEvents,
    // then every delivered purchase not yet confirmed is delivered again.
    static void Initialize(std::vector<ProductDefinition> products, Listener* listener);
    static bool initialized();
    // Products registered after start-up (ids known already are kept).
    static void AddProducts(const std::vector<ProductDefinition>& products);
    // The registered products as the store describes them.
    static std::vector<Product> Products();
    // Fetches the product information again: done or failed later.
    static void FetchProducts(std::function<void()> done, std::function<void(std::string_view)> failed);
    // Starts a purchase; false when the service is not initialised.
    static bool InitiatePurchase(std::string_view productId);
    // Confirms a purchase processed as Pending.
    static void ConfirmPendingPurchase(std::string_view transactionId);
    // The non-consumables the player owns are reported again (products
    // with receipts, delivered through ProcessPurchase); the handler gets
    // the service's success flag.
    static void RestoreTransactions(std::function<void(bool)> handler);
    // Completes every purchase waiting for approval.
    static void ApproveDeferred();
    // The outcome of the next purchases: the setting KORVAN_STORE_OUTCOME
    // (success, cancel, fail, pending) until set here.
    static void SetOutcome(Outcome outcome);
    static Outcome outcome();
    // Purchases delivered but not confirmed, in delivery order.
    static std::vector<Purchase> PendingPurchases();
    // Delivers queued callbacks on the calling (main) thread.
    static void DispatchEvents();
    // Forgets the service's state in memory (the records stay on disk).
    static void Shutdown();

    // Tier prices: a price in the currency of the country.
    static std::string CurrencyFor(std::string_view country);
    static double PriceFor(std::string_view productId, std::string_view currency);
    static std::string FormatPrice(double price, std::string_view currency);
};

} // namespace platform
