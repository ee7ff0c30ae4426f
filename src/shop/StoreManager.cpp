/*
 * Carries purchases and product information between LocalStore and the player data. Create
 * registers the products and starts the service, whose events come back through Listener. Product
 * requests wait in a queue and are answered in order, each once all its ids have a fresh cache
 * entry. A consumable is noted in a ledger file before and after its grant, so that a purchase
 * delivered again after an interruption is not granted twice. The service knows ids with
 * identifierSuffix; everything here uses them without it, so each incoming id is cut first.
 */
#include "shop/StoreManager.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/GameData.h"
#include "core/Global.h"
#include "core/SessionTally.h"
#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Task.h"

namespace korvan {

std::string StoreManager::identifierSuffix;
StoreManager* StoreManager::instance = nullptr;
std::map<std::string, bool, std::less<>> StoreManager::productDefinitions;
std::deque<StoreManager::ProductRequest> StoreManager::productRequestQueue;
std::map<std::string, StoreProductRef, std::less<>> StoreManager::cachedStoreProducts;
engine::Event<const std::string&, StoreManager::SKPaymentTransactionState> StoreManager::TransactionUpdateEvent;
engine::Hook<void(std::string_view, std::string_view)> StoreManager::iapEvent;
engine::Hook<void(std::string_view, double, std::string_view, std::string_view)> StoreManager::transactionEvent;
engine::Hook<void(std::string_view)> StoreManager::afterGrantBeforeConfirm;

namespace {

using json = nlohmann::json;
using platform::LocalStore;

// An id without the suffix comes back unchanged. With the suffix ".x", "kv.a.x" becomes "kv.a".
std::string CutSuffix(std::string id)
{
    const std::string& s = StoreManager::identifierSuffix;
    if (!s.empty() && id.size() >= s.size() && id.compare(id.size() - s.size(), s.size(), s) == 0)
        id.resize(id.size() - s.size());
    return id;
}

std::filesystem::path LedgerPath()
{
    return GameData::GetSaveGamePath() / StoreManager::LEDGER_FILE;
}

// The purchased totals one more purchase of a pack reaches (the player
// data's own wrapping sum).
std::pair<int32_t, int32_t> TotalsAfter(std::string_view id)
{
    const GameData* save = GameData::current.get();
    if (!save || !GameData::purchaseServices.shopItem)
        return {0, 0};
    auto item = GameData::purchaseServices.shopItem(id);
    // An item the catalogue does not know adds nothing, so the current totals are the answer.
    if (!item)
        return {save->coinsPurchased, save->keysPurchased};
    auto add = [](int32_t a, int32_t b) {
        // Signed overflow is undefined, so the sum is made unsigned and wraps: 2147483647 + 1
        // gives -2147483648.
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    };
    return {add(save->coinsPurchased, item->coins), add(save->keysPurchased, item->keys)};
}

} // namespace

void StoreProduct::SetLocalizedPrice(double p)
{
    // Cuts off what is below a millionth: 1.2345678 becomes 1234567.
    priceAmountMicros = static_cast<int64_t>(std::trunc(p * 1'000'000.0));
}

// Passes the service's callbacks on to the manager. The manager owns it and must outlive it, as it
// holds a plain reference.
class StoreManager::Listener : public LocalStore::Listener {
public:
    explicit Listener(StoreManager& m) : m_(m) {}
    void OnInitialized() override { m_.OnInitialized(); }
    void OnInitializeFailed(std::string_view reason) override { m_.OnInitializeFailed(reason); }
    LocalStore::ProcessResult ProcessPurchase(const LocalStore::Purchase& p) override
    {
        return m_.ProcessPurchase(p) == ProcessResult::Complete ? LocalStore::ProcessResult::Complete
                                                                : LocalStore::ProcessResult::Pending;
    }
    void OnPurchaseFailed(std::string_view id, LocalStore::FailureReason reason) override
    {
        m_.OnPurchaseFailed(id, reason);
    }
    void OnPurchaseDeferred(std::string_view id) override { m_.OnPurchaseDeferred(id); }

private:
    StoreManager& m_;
};

StoreManager* StoreManager::Create(std::function<std::vector<std::string>()> nonConsumableIds,
                                   std::function<std::vector<std::string>()> consumableIds)
{
    // A second call returns the existing manager and ignores its providers.
    if (instance)
        return instance;
    Global* global = Global::instance();
    if (!global) {
        engine::Log::Error("store: no global object to live on");
        return nullptr;
    }
    auto* manager = global->gameObject()->AddComponent<StoreManager>();
    // The instance, the listener and the ledger are all in place before Initialize, so an event it
    // raises finds them ready. An unread ledger would make a purchase granted in an earlier run
    // look new.
    instance = manager;
    manager->listener_ = std::make_unique<Listener>(*manager);
    manager->LoadLedger();
    std::vector<LocalStore::ProductDefinition> configuration;
    auto add = [&](const std::function<std::vector<std::string>()>& provider, bool consumable) {
        if (!provider)
            return;
        for (const std::string& id : provider()) {
            if (id.empty())
                continue;
            // Kept without the suffix, the form in which ProcessPurchase looks the id up.
            productDefinitions[id] = consumable;
            configuration.push_back({id + identifierSuffix, consumable ? LocalStore::ProductType::Consumable
                                                                        : LocalStore::ProductType::NonConsumable});
        }
    };
    add(nonConsumableIds, false);
    add(consumableIds, true);
    LocalStore::Configure(GameData::GetSaveGamePath() / "store");
    LocalStore::Initialize(std::move(configuration), manager->listener_.get());
    return manager;
}

bool StoreManager::IsRegistered(std::string_view productId)
{
    return productDefinitions.contains(productId);
}

void StoreManager::RegisterNonConsumable(std::string_view productId)
{
    // A known id keeps its kind, so a consumable cannot turn into a non-consumable here.
    if (productId.empty() || IsRegistered(productId))
        return;
    productDefinitions[std::string(productId)] = false;
    // The service lists it with its next product information.
    LocalStore::AddProducts({{std::string(productId) + identifierSuffix, LocalStore::ProductType::NonConsumable}});
}

void StoreManager::OnInitialized()
{
    // Set before Refresh, which may need to ask for products again; RequestProducts does nothing
    // until this is true.
    initialised_ = true;
    Refresh();
}

void StoreManager::Refresh()
{
    // Cleared first, because the queue served at the end may start the next fetch.
    fetching_ = false;
    const auto validTil = engine::Clock::UtcNow() + std::chrono::minutes(15);
    for (const LocalStore::Product& p : LocalStore::Products()) {
        const std::string id = CutSuffix(p.id);
        // Ownership is applied again at every refresh for each non-consumable with a receipt.
        // Consumables are left to ProcessPurchase, where the ledger guards them.
        if (p.hasReceipt && p.type == LocalStore::ProductType::NonConsumable)
            GameData::ApplyNonConsumable(id);
        // A new object replaces the cached one, so callers still holding the old reference see no
        // change under them.
        auto product = std::make_shared<StoreProduct>();
        product->productIdentifier = id;
        product->localizedTitle = p.title;
        product->localizedDescription = p.description;
        product->price = p.priceText;
        product->priceCurrencyCode = p.currencyCode;
        product->SetLocalizedPrice(p.price);
        product->validTil = validTil;
        cachedStoreProducts[id] = std::move(product);
    }
    if (!productRequestQueue.empty())
        IssueNextProductRequest();
}

void StoreManager::RequestProducts()
{
    // One fetch at a time; requests waiting meanwhile are served by the Refresh that ends it.
    if (!initialised_ || fetching_)
        return;
    fetching_ = true;
    // The callbacks go through instance instead of capturing this, since the manager may be gone
    // when the answer arrives.
    LocalStore::FetchProducts([] {
        if (instance)
            instance->Refresh();
    },
                              [](std::string_view) {
                                  // The queue is left as it is; clearing the flag allows another
                                  // fetch.
                                  if (instance)
                                      instance->fetching_ = false;
                              });
}

void StoreManager::IssueNextProductRequest()
{
    while (!productRequestQueue.empty()) {
        // One missing or expired id holds back this request and all those behind it.
        auto answer = GetCachedProductInfos(productRequestQueue.front().productIds);
        if (!answer) {
            if (instance)
                instance->RequestProducts();
            return;
        }
        // Taken off the queue before its handler runs, because the handler may call
        // GetStoreProducts and change the queue.
        ProductRequest head = std::move(productRequestQueue.front());
        productRequestQueue.pop_front();
        if (head.handler)
            head.handler(*answer);
    }
}

void StoreManager::GetStoreProducts(std::vector<std::string> productIds, StoreProductHandler handler)
{
    const auto now = engine::Clock::UtcNow();
    // Once the front request has waited its minute, the whole queue is answered with empty maps,
    // younger requests included. It is swapped out first so that handlers can queue new requests
    // during the loop.
    if (!productRequestQueue.empty() && productRequestQueue.front().timeout <= now) {
        std::deque<ProductRequest> stale;
        stale.swap(productRequestQueue);
        for (auto& r : stale)
            if (r.handler)
                r.handler({});
    }
    // Only registered products can ever be answered: the rest are left out
    // of the request rather than keeping it (and every later one) waiting.
    // Before the manager exists nothing is registered yet; requests wait.
    if (instance)
        std::erase_if(productIds, [](const std::string& id) {
            if (IsRegistered(id))
                return false;
            engine::Log::Warning("store: " + id + " is no registered product; not asked for");
            return true;
        });
    productRequestQueue.push_back({now + std::chrono::minutes(1), std::move(productIds), std::move(handler)});
    // A request behind others waits its turn. If no ids are left and the queue was empty, the
    // handler gets an empty map at once.
    if (productRequestQueue.size() == 1)
        IssueNextProductRequest();
}

bool StoreManager::RequestProductPayment(std::string_view productId)
{
    // True means only that the purchase was started; its outcome arrives through
    // TransactionUpdateEvent.
    if (!instance || !instance->initialised_)
        return false;
    const std::string id(productId);
    iapEvent.Invoke("Purchasing", id);
    // Announced before the service is called, so that no outcome can overtake it.
    BroadcastTransactionUpdate(id, SKPaymentTransactionState::Purchasing);
    LocalStore::InitiatePurchase(id + identifierSuffix);
    return true;
}

void StoreManager::RestorePurchases(OperationResultHandler handler)
{
    if (!instance || !instance->initialised_) {
        if (handler)
            handler(false);
        return;
    }
    LocalStore::RestoreTransactions([handler](bool ok) {
        if (handler)
            handler(ok);
    });
}

void StoreManager::BroadcastTransactionUpdate(const std::string& productId, SKPaymentTransactionState state)
{
    TransactionUpdateEvent.Invoke(productId, state);
}

StoreProductRef StoreManager::GetCachedProductInfo(std::string_view productId, engine::UtcDateTime validAtTime)
{
    auto found = cachedStoreProducts.find(productId);
    // An entry is still good at exactly validTil. Passing the minimum time accepts expired entries
    // too, which ProcessPurchase relies on.
    if (found == cachedStoreProducts.end() || found->second->validTil < validAtTime)
        return nullptr;
    return found->second;
}

// All or nothing: a single id without a fresh entry gives nullopt, while an empty list gives an
// empty map.
std::optional<std::map<std::string, StoreProductRef>> StoreManager::GetCachedProductInfos(
    const std::vector<std::string>& productIds)
{
    const auto now = engine::Clock::UtcNow();
    std::map<std::string, StoreProductRef> out;
    for (const std::string& id : productIds) {
        StoreProductRef p = GetCachedProductInfo(id, now);
        if (!p)
            return std::nullopt;
        out[id] = std::move(p);
    }
    return out;
}

// Unlike GetCachedProductInfos this ignores expiry and gives null for an id that is not cached.
std::map<std::string, StoreProductRef> StoreManager::GetProducts(const std::vector<std::string>& productIds) const
{
    std::map<std::string, StoreProductRef> out;
    for (const std::string& id : productIds) {
        auto found = cachedStoreProducts.find(id);
        out[id] = found == cachedStoreProducts.end() ? nullptr : found->second;
    }
    return out;
}

const char* StoreManager::StateName(SKPaymentTransactionState state)
{
    switch (state) {
    case SKPaymentTransactionState::Purchasing: return "Purchasing";
    case SKPaymentTransactionState::Purchased: return "Purchased";
    case SKPaymentTransactionState::Failed: return "Failed";
    case SKPaymentTransactionState::Deferred: return "Deferred";
    case SKPaymentTransactionState::Canceled: return "Canceled";
    }
    // Reached only by a value outside the enumeration.
    return "Failed";
}

// Complete lets the service close the transaction; Pending keeps it open. The same purchase can
// come in more than once, from the service or from ScheduleRetry.
StoreManager::ProcessResult StoreManager::ProcessPurchase(const LocalStore::Purchase& purchase)
{
    const std::string id = CutSuffix(purchase.productId);
    auto kind = productDefinitions.find(id);
    // An unregistered product has no known kind, so its purchase stays pending with nothing
    // granted.
    if (kind == productDefinitions.end())
        return ProcessResult::Pending;
    if (!kind->second) {
        GameData::ApplyNonConsumable(id);
    } else if (!AlreadyGranted(purchase.transactionId)) {
        // The totals expected after the grant are noted before it is made. With 500 coins
        // purchased and a pack of 1000, the note says 1500: if the run breaks off, a save showing
        // 1500 proves the grant, and one showing 500 means it is still due.
        const auto [coinsAfter, keysAfter] = TotalsAfter(id);
        // The note comes first and the condition stops at its failure, so nothing is granted that
        // the ledger could not record.
        if (!NoteGranting(purchase.transactionId, coinsAfter, keysAfter) || !GameData::ApplyConsumable(id, 1)) {
            ScheduleRetry(purchase);
            return ProcessResult::Pending;
        }
        NoteGranted(purchase.transactionId);
        // Runs when the grant is made and noted but the service has not yet been told.
        afterGrantBeforeConfirm.Invoke(purchase.transactionId);
    }
    // A purchase that was granted earlier gets here too, so it can still be completed and its
    // listeners hear of it.
    iapEvent.Invoke("Purchased", id);
    // The minimum time lets an expired entry supply the price; with no entry at all,
    // transactionEvent is not raised.
    if (auto product = GetCachedProductInfo(id, engine::UtcDateTime::min()))
        transactionEvent.Invoke(id, static_cast<double>(product->priceAmountMicros) / 1'000'000.0,
                                product->priceCurrencyCode, purchase.receipt);
    SessionTally::Add("purchases");
    BroadcastTransactionUpdate(id, SKPaymentTransactionState::Purchased);
    return ProcessResult::Complete;
}

void StoreManager::ScheduleRetry(LocalStore::Purchase purchase)
{
    // The closure keeps its own copy of the purchase for the second it waits. If the grant fails
    // again, ProcessPurchase schedules the next try itself.
    Global::After(engine::WaitRealSeconds(1.0f), [purchase] {
        if (!instance)
            return;
        // The service took Pending as its answer earlier, so a later success has to be confirmed
        // explicitly.
        if (instance->ProcessPurchase(purchase) == ProcessResult::Complete)
            LocalStore::ConfirmPendingPurchase(purchase.transactionId);
        else
            BroadcastTransactionUpdate(CutSuffix(purchase.productId), SKPaymentTransactionState::Deferred);
    });
}

void StoreManager::OnPurchaseFailed(std::string_view productId, LocalStore::FailureReason reason)
{
    const std::string id = CutSuffix(std::string(productId));
    // Every reason other than the user's own cancelling is reported as Failed.
    const auto state = reason == LocalStore::FailureReason::UserCancelled ? SKPaymentTransactionState::Canceled
                                                                          : SKPaymentTransactionState::Failed;
    iapEvent.Invoke(StateName(state), id);
    BroadcastTransactionUpdate(id, state);
}

void StoreManager::OnPurchaseDeferred(std::string_view productId)
{
    // Only announces the state; nothing is granted until ProcessPurchase is called.
    BroadcastTransactionUpdate(CutSuffix(std::string(productId)), SKPaymentTransactionState::Deferred);
}

// ---------------------------------------------------------------- ledger

bool StoreManager::AlreadyGranted(const std::string& transactionId) const
{
    for (const std::string& t : granted_)
        if (t == transactionId)
            return true;
    auto noted = granting_.find(transactionId);
    // With no note, or no save to compare it with, the purchase counts as not granted.
    if (noted == granting_.end() || !GameData::current)
        return false;
    // Noted before a grant whose outcome is unknown: the save tells.
    return GameData::current->coinsPurchased == noted->second.coinsAfter &&
           GameData::current->keysPurchased == noted->second.keysAfter;
}

bool StoreManager::NoteGranting(const std::string& transactionId, int32_t coinsAfter, int32_t keysAfter)
{
    // A retry replaces the earlier note, so the totals match the save as it is now. False means
    // that the note did not reach the disk.
    granting_[transactionId] = {coinsAfter, keysAfter};
    return SaveLedger();
}

void StoreManager::NoteGranted(const std::string& transactionId)
{
    granting_.erase(transactionId);
    granted_.push_back(transactionId);
    // The oldest ids are forgotten first, which keeps both the file and the search in
    // AlreadyGranted short.
    while (granted_.size() > LEDGER_LIMIT)
        granted_.pop_front();
    // A failed write leaves the grant noted as under way with its totals,
    // which the save matches: it still counts as granted.
    SaveLedger();
}

void StoreManager::LoadLedger()
{
    granting_.clear();
    granted_.clear();
    std::ifstream in(LedgerPath(), std::ios::binary);
    // No file means an empty ledger, as on a first run.
    if (!in)
        return;
    // Parsing without exceptions turns broken text into a discarded value, which fails the object
    // test below.
    const json doc = json::parse(in, nullptr, false);
    if (!doc.is_object()) {
        // Closed before the rename, since Windows may refuse to move an open file.
        in.close();
        std::error_code ec;
        std::filesystem::rename(LedgerPath(), LedgerPath().string() + ".damaged", ec);
        engine::Log::Warning("store: the purchase ledger is damaged (kept as .damaged); ignored");
        return;
    }
    // An absent key yields null, which is no array, so the part is skipped. Entries of the wrong
    // type are passed over one by one.
    if (doc.value("granted", json()).is_array())
        for (const json& t : doc["granted"])
            if (t.is_string() && granted_.size() < LEDGER_LIMIT)
                granted_.push_back(t.get<std::string>());
    // A note counts only with both totals as integers, because AlreadyGranted compares the two
    // together.
    if (doc.value("granting", json()).is_object())
        for (const auto& [t, v] : doc["granting"].items())
            if (v.is_object() && v.value("coins", json()).is_number_integer() &&
                v.value("keys", json()).is_number_integer() && granting_.size() < LEDGER_LIMIT)
                granting_[t] = {v["coins"].get<int32_t>(), v["keys"].get<int32_t>()};
}

bool StoreManager::SaveLedger() const
{
    json granting = json::object();
    for (const auto& [t, g] : granting_)
        granting[t] = {{"coins", g.coinsAfter}, {"keys", g.keysAfter}};
    // The array keeps the order of granting, so after a reload the oldest ids are still the first
    // to be dropped.
    const json doc{{"granted", json(std::vector<std::string>(granted_.begin(), granted_.end()))},
                   {"granting", granting}};
    const auto path = LedgerPath();
    const auto temp = std::filesystem::path(path.string() + ".tmp");
    std::error_code ec;
    // The result is not checked here; if the folder is missing, opening the file below fails.
    std::filesystem::create_directories(path.parent_path(), ec);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << doc.dump();
        // Flushed before the check, so a write that fails in the buffer is noticed while the old
        // ledger is still in place.
        out.flush();
        if (!out)
            return false;
    }
    // Replaces the old ledger in one step, only after the new text is written and its stream
    // closed.
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

// ---------------------------------------------------------------- lifecycle

void StoreManager::Update()
{
    LocalStore::DispatchEvents();
}

void StoreManager::OnDestroy()
{
    // Only the current manager stops the service. The service was given a plain pointer to the
    // listener, which goes away with this object.
    if (instance == this) {
        instance = nullptr;
        LocalStore::Shutdown();
    }
}

// Leaves the component itself alive; as it is no longer the instance, its later OnDestroy does
// nothing. The suffix, the hooks and the ledger file are kept.
void StoreManager::ResetForTesting()
{
    instance = nullptr;
    productDefinitions.clear();
    productRequestQueue.clear();
    cachedStoreProducts.clear();
    LocalStore::Shutdown();
}

} // namespace korvan
