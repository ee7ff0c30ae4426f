/*
 * Simulates an in-app store whose results reach the game through a queue of callbacks. Purchases
 * and fetches only queue their result, and DispatchEvents, which the game must call, runs it. A
 * paid purchase is written to a JSON records file as unconfirmed before it is delivered, and it
 * leaves that list when the game completes or confirms it. Initialize reloads the file and
 * delivers again what is still unconfirmed. All calls work on one unlocked process-wide State.
 */
#include "platform/LocalStore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/DeviceLocale.h"

namespace platform {

namespace {

using json = nlohmann::json;

constexpr const char* RECORDS_FILE = "localstore.json";
constexpr const char* OUTCOME_SETTING = "KORVAN_STORE_OUTCOME";
// Records beyond this many entries per list are refused (a damaged or
// hostile file cannot make the store hold more).
constexpr size_t MAX_RECORDS = 4096;

// One currency with its price list. The same index means the same price step in each currency.
struct Tier {
    const char* currency;
    const char* symbol;
    std::array<double, 8> prices;
};

// The first row is the fallback of PriceFor and FormatPrice for a currency not listed.
constexpr std::array<Tier, 3> TIERS{{
    {"USD", "$", {0.99, 1.99, 2.99, 4.99, 6.99, 9.99, 14.99, 19.99}},
    {"EUR", "\xE2\x82\xAC", {1.09, 2.29, 3.49, 5.49, 7.99, 10.99, 16.99, 21.99}},
    {"GBP", "\xC2\xA3", {0.99, 1.99, 2.99, 4.49, 6.49, 8.99, 13.99, 17.99}},
}};

// Price tier (index into a tier's prices) of a product id.
size_t TierOf(std::string_view id)
{
    static const std::map<std::string, size_t, std::less<>> fixed{
        {"kv.coinpack.1", 0}, {"kv.coinpack.2", 3}, {"kv.coinpack.3", 5}, {"kv.coinpack.4", 7},
        {"kv.keypack.1", 0},  {"kv.keypack.2", 3},  {"kv.keypack.3", 5},  {"kv.coindoubler.1", 3},
        {"kv.keydoubler.1", 3}, {"korvan.removeads", 2},
    };
    // Exact ids win over the prefix rule, and an id matching neither gets index 1. "kv.pack.a"
    // gets index 4, so 6.99 in USD. Results must stay below 8, the length of the price arrays.
    if (auto found = fixed.find(id); found != fixed.end())
        return found->second;
    if (id.starts_with("kv.pack."))
        return 4;
    return 1;
}

// One purchase on its way to the game, used both for paid ones and for those waiting for approval.
struct Pending {
    std::string transactionId;
    std::string productId;
    LocalStore::ProductType type = LocalStore::ProductType::Consumable;
};

// Everything the store knows. The records are reloaded by Initialize, while the listener is a
// plain pointer that the store does not own, so it must stay alive until Shutdown or the next
// Initialize.
struct State {
    std::filesystem::path folder;
    std::string country;
    bool configured = false;
    bool initialized = false;
    LocalStore::Listener* listener = nullptr;
    std::vector<LocalStore::ProductDefinition> products;
    std::optional<LocalStore::Outcome> outcome;
    // Records (mirrored in the file).
    uint64_t nextTransaction = 1;
    // Ids of non-consumables that were paid for; confirming a purchase does not take them out.
    std::set<std::string> owned;
    // Paid, but not yet confirmed by the game; delivered again at the next start.
    std::vector<Pending> unconfirmed;
    // Neither owned nor delivered until ApproveDeferred moves them on.
    std::vector<Pending> awaitingApproval;
    std::deque<std::function<void()>> events;
};

State& S()
{
    static State state;
    return state;
}

const char* TypeName(LocalStore::ProductType type)
{
    return type == LocalStore::ProductType::Consumable ? "consumable" : "nonconsumable";
}

// Anything but the exact word "consumable", an empty or missing type included, reads as
// non-consumable.
LocalStore::ProductType TypeFrom(const std::string& name)
{
    return name == "consumable" ? LocalStore::ProductType::Consumable : LocalStore::ProductType::NonConsumable;
}

json PendingList(const std::vector<Pending>& list)
{
    json out = json::array();
    for (const Pending& p : list)
        out.push_back({{"transaction", p.transactionId}, {"product", p.productId}, {"type", TypeName(p.type)}});
    return out;
}

void ReadPendingList(const json& in, std::vector<Pending>& list)
{
    list.clear();
    if (!in.is_array())
        return;
    for (const json& e : in) {
        if (list.size() >= MAX_RECORDS)
            break;
        // An entry without both texts is skipped alone; the rest of the list is still read. Types
        // are checked first because get would throw on a mismatch.
        if (!e.is_object() || !e.value("transaction", json()).is_string() || !e.value("product", json()).is_string())
            continue;
        list.push_back({e["transaction"].get<std::string>(), e["product"].get<std::string>(),
                        TypeFrom(e.value("type", json("")).is_string() ? e["type"].get<std::string>() : "")});
    }
}

void LoadRecords()
{
    State& s = S();
    // Emptied before the file is opened, so a missing or damaged file leaves a clean start instead
    // of earlier values.
    s.nextTransaction = 1;
    s.owned.clear();
    s.unconfirmed.clear();
    s.awaitingApproval.clear();
    std::ifstream in(s.folder / RECORDS_FILE, std::ios::binary);
    if (!in)
        return;
    // With exceptions off, broken text gives a discarded value, which is not an object and so
    // takes the damaged path below.
    json doc = json::parse(in, nullptr, false);
    if (!doc.is_object()) {
        // Kept aside, never written over.
        in.close();
        std::error_code ec;
        std::filesystem::rename(s.folder / RECORDS_FILE, s.folder / (std::string(RECORDS_FILE) + ".damaged"), ec);
        std::fprintf(stderr, "local store: %s is damaged (kept as .damaged); starting with no records\n",
                     (s.folder / RECORDS_FILE).string().c_str());
        return;
    }
    // A negative, fractional or missing number leaves the counter at 1, and a stored 0 is raised
    // to 1.
    if (doc.value("nextTransaction", json()).is_number_unsigned())
        s.nextTransaction = std::max<uint64_t>(1, doc["nextTransaction"].get<uint64_t>());
    if (doc.value("owned", json()).is_array())
        for (const json& id : doc["owned"])
            if (id.is_string() && s.owned.size() < MAX_RECORDS)
                s.owned.insert(id.get<std::string>());
    ReadPendingList(doc.value("unconfirmed", json()), s.unconfirmed);
    ReadPendingList(doc.value("awaitingApproval", json()), s.awaitingApproval);
}

// Whole file or nothing: written beside and renamed over.
void SaveRecords()
{
    State& s = S();
    std::error_code ec;
    std::filesystem::create_directories(s.folder, ec);
    json doc{{"nextTransaction", s.nextTransaction},
             {"owned", json(std::vector<std::string>(s.owned.begin(), s.owned.end()))},
             {"unconfirmed", PendingList(s.unconfirmed)},
             {"awaitingApproval", PendingList(s.awaitingApproval)}};
    const auto target = s.folder / RECORDS_FILE;
    const auto temp = s.folder / (std::string(RECORDS_FILE) + ".tmp");
    {
        // The inner block closes the stream before the rename, so the finished file is what gets
        // moved.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << doc.dump(1);
        out.flush();
        // Leaving here keeps the previous records file, as only the temporary one was touched.
        if (!out) {
            std::fprintf(stderr, "local store: records not written to %s\n", temp.string().c_str());
            return;
        }
    }
    std::filesystem::rename(temp, target, ec);
    if (ec)
        std::fprintf(stderr, "local store: records not written to %s\n", target.string().c_str());
}

// The pointer leads into the product vector, so it must not be kept across AddProducts or
// Initialize, which can move the elements.
const LocalStore::ProductDefinition* Definition(std::string_view id)
{
    for (const auto& p : S().products)
        if (p.id == id)
            return &p;
    return nullptr;
}

// JSON nested as text: the receipt holds "Payload" as a string, and that holds "json" as another
// string. A reader has to parse three times to reach "productId".
std::string Receipt(std::string_view productId, std::string_view transaction)
{
    const json payload{{"json", json{{"productId", productId}, {"orderId", transaction}}.dump()}, {"signature", "local"}};
    return json{{"Store", "LocalStore"}, {"TransactionID", transaction}, {"ProductID", productId},
                {"Payload", payload.dump()}}
        .dump();
}

// Hands one purchase to the game; Complete confirms it, Pending keeps it
// recorded until it is confirmed.
void Deliver(const Pending& purchase)
{
    State& s = S();
    // Without a listener nothing is lost: a paid purchase stays in the unconfirmed list and on
    // disk.
    if (!s.listener)
        return;
    LocalStore::Purchase p{purchase.productId, purchase.transactionId,
                           Receipt(purchase.productId, purchase.transactionId), purchase.type};
    // A restored purchase is not in the unconfirmed list, so confirming it changes nothing.
    if (s.listener->ProcessPurchase(p) == LocalStore::ProcessResult::Complete)
        LocalStore::ConfirmPendingPurchase(purchase.transactionId);
}

// An unset variable or an unknown word means success.
LocalStore::Outcome OutcomeSetting()
{
    const char* setting = std::getenv(OUTCOME_SETTING);
    const std::string v = setting ? setting : "";
    if (v == "cancel")
        return LocalStore::Outcome::Cancel;
    if (v == "fail")
        return LocalStore::Outcome::Fail;
    if (v == "pending")
        return LocalStore::Outcome::Pending;
    return LocalStore::Outcome::Success;
}

} // namespace

void LocalStore::Configure(std::filesystem::path folder, std::string country)
{
    State& s = S();
    s.folder = std::move(folder);
    s.country = std::move(country);
    // An empty folder leaves the store unconfigured, which makes Initialize report a failure.
    s.configured = !s.folder.empty();
}

void LocalStore::Initialize(std::vector<ProductDefinition> products, Listener* listener)
{
    State& s = S();
    s.listener = listener;
    s.products = std::move(products);
    if (!s.configured) {
        // Even the failure goes through the queue, so the listener is not called from inside
        // Initialize.
        s.events.push_back([] {
            if (S().listener)
                S().listener->OnInitializeFailed("PurchasingUnavailable");
        });
        return;
    }
    // Records are loaded at once, but `initialized` turns true only when the queued event runs. A
    // purchase tried before that DispatchEvents call is turned away.
    LoadRecords();
    s.events.push_back([] {
        State& st = S();
        st.initialized = true;
        if (st.listener)
            st.listener->OnInitialized();
        // What was delivered and never confirmed comes again.
        const std::vector<Pending> again = st.unconfirmed;
        // Loops over a copy because Deliver may confirm a purchase and so erase it from the list
        // in State.
        for (const Pending& p : again)
            Deliver(p);
    });
}

bool LocalStore::initialized()
{
    return S().initialized;
}

void LocalStore::AddProducts(const std::vector<ProductDefinition>& products)
{
    // The first definition of an id stays. Duplicates within the argument are caught too, since
    // each accepted one is in the list before the next is checked.
    for (const ProductDefinition& d : products)
        if (!Definition(d.id))
            S().products.push_back(d);
}

std::vector<LocalStore::Product> LocalStore::Products()
{
    State& s = S();
    // A configured country goes before the device's own.
    const std::string currency = CurrencyFor(s.country.empty() ? DeviceLocale::CountryCode() : s.country);
    std::vector<Product> out;
    for (const auto& d : s.products) {
        Product p;
        p.id = d.id;
        p.type = d.type;
        p.title = "Korvan " + d.id;
        p.description = "Korvan store item " + d.id;
        p.currencyCode = currency;
        p.price = PriceFor(d.id, currency);
        p.priceText = FormatPrice(p.price, currency);
        // Only an owned non-consumable carries a receipt here; consumables are reported without
        // one even while unconfirmed.
        p.hasReceipt = d.type == ProductType::NonConsumable && s.owned.contains(d.id);
        if (p.hasReceipt)
            p.receipt = Receipt(d.id, "restored");
        out.push_back(std::move(p));
    }
    return out;
}

// The callbacks carry no products: after `done` the caller reads them from Products.
void LocalStore::FetchProducts(std::function<void()> done, std::function<void(std::string_view)> failed)
{
    State& s = S();
    if (!s.initialized) {
        s.events.push_back([failed] {
            if (failed)
                failed("PurchasingUnavailable");
        });
        return;
    }
    s.events.push_back([done] {
        if (done)
            done();
    });
}

// False means the store is not initialized and nothing was queued. True only means the request was
// taken; the result, even for an unknown product, comes by event.
bool LocalStore::InitiatePurchase(std::string_view productId)
{
    State& s = S();
    if (!s.initialized)
        return false;
    // Copied because the event runs later, when the text behind the view may be gone.
    const std::string id(productId);
    const ProductDefinition* d = Definition(id);
    if (!d) {
        s.events.push_back([id] {
            if (S().listener)
                S().listener->OnPurchaseFailed(id, FailureReason::ProductUnavailable);
        });
        return true;
    }
    const ProductType type = d->type;
    const Outcome outcome = LocalStore::outcome();
    // Checked before ownership, so a forced cancel or failure also applies to a product already
    // owned. No transaction number is used up.
    if (outcome == Outcome::Cancel || outcome == Outcome::Fail) {
        const FailureReason reason =
            outcome == Outcome::Cancel ? FailureReason::UserCancelled : FailureReason::PaymentDeclined;
        s.events.push_back([id, reason] {
            if (S().listener)
                S().listener->OnPurchaseFailed(id, reason);
        });
        return true;
    }
    // The repeat delivery uses an id such as "restored-korvan.removeads" and leaves the records as
    // they are.
    if (type == ProductType::NonConsumable && s.owned.contains(id)) {
        // Owned already: the store hands the purchase over again.
        s.events.push_back([id, type] { Deliver({"restored-" + id, id, type}); });
        return true;
    }
    // The first purchase gets "T1" and the counter moves to 2. The counter is saved with the
    // purchase, so after a restart the numbering goes on from there.
    Pending p{"T" + std::to_string(s.nextTransaction++), id, type};
    if (outcome == Outcome::Pending) {
        // The product is not added to the owned set yet, as nothing has been paid.
        s.awaitingApproval.push_back(p);
        SaveRecords();
        s.events.push_back([id] {
            if (S().listener)
                S().listener->OnPurchaseDeferred(id);
        });
        return true;
    }
    // Paid: recorded before the game hears of it, so that a game that dies
    // now gets the purchase at its next start.
    if (type == ProductType::NonConsumable)
        s.owned.insert(id);
    s.unconfirmed.push_back(p);
    SaveRecords();
    // The event holds its own copy, so erasing the record while it runs does not touch the
    // purchase being delivered.
    s.events.push_back([p] { Deliver(p); });
    return true;
}

// Takes the purchase off the unconfirmed list, after which it is no longer delivered at startup.
// An unknown or already confirmed id is ignored, and the file is rewritten only when something was
// removed.
void LocalStore::ConfirmPendingPurchase(std::string_view transactionId)
{
    State& s = S();
    auto it = std::find_if(s.unconfirmed.begin(), s.unconfirmed.end(),
                           [&](const Pending& p) { return p.transactionId == transactionId; });
    if (it == s.unconfirmed.end())
        return;
    s.unconfirmed.erase(it);
    SaveRecords();
}

void LocalStore::RestoreTransactions(std::function<void(bool)> handler)
{
    State& s = S();
    if (!s.initialized) {
        s.events.push_back([handler] {
            if (handler)
                handler(false);
        });
        return;
    }
    // Ownership is read when the event runs, so purchases made after the call are included. The
    // handler gets true after the last delivery, even when nothing was owned.
    s.events.push_back([handler] {
        State& st = S();
        const std::set<std::string> owned = st.owned;
        // Owned ids that are not among the current products are passed over, since their type is
        // not known.
        for (const std::string& id : owned)
            if (const ProductDefinition* d = Definition(id))
                Deliver({"restored-" + id, id, d->type});
        if (handler)
            handler(true);
    });
}

// Turns each waiting purchase into a paid one and queues its delivery.
void LocalStore::ApproveDeferred()
{
    State& s = S();
    std::vector<Pending> approved;
    approved.swap(s.awaitingApproval);
    for (const Pending& p : approved) {
        if (p.type == ProductType::NonConsumable)
            s.owned.insert(p.productId);
        s.unconfirmed.push_back(p);
    }
    // One save covers the whole batch and comes before any delivery is queued, so a crash in
    // between still leaves the purchases to be delivered at the next start.
    SaveRecords();
    for (const Pending& p : approved)
        s.events.push_back([p] { Deliver(p); });
}

void LocalStore::SetOutcome(Outcome outcome)
{
    // Overrides the environment setting until Shutdown clears it.
    S().outcome = outcome;
}

LocalStore::Outcome LocalStore::outcome()
{
    return S().outcome.value_or(OutcomeSetting());
}

std::vector<LocalStore::Purchase> LocalStore::PendingPurchases()
{
    std::vector<Purchase> out;
    for (const Pending& p : S().unconfirmed)
        out.push_back({p.productId, p.transactionId, Receipt(p.productId, p.transactionId), p.type});
    return out;
}

void LocalStore::DispatchEvents()
{
    State& s = S();
    // Callbacks queued while these run wait for the next call.
    std::deque<std::function<void()>> now;
    // Swapping first lets callbacks add events without disturbing the loop. An event that queues
    // another each time it runs therefore cannot keep this call going forever.
    now.swap(s.events);
    for (auto& e : now)
        e();
}

// Clears memory only and leaves the records file alone. Folder and country are kept, so Initialize
// can follow without another Configure and reads the records back. Events still queued are dropped
// unrun.
void LocalStore::Shutdown()
{
    State& s = S();
    s.initialized = false;
    s.listener = nullptr;
    s.products.clear();
    s.events.clear();
    s.outcome.reset();
    s.owned.clear();
    s.unconfirmed.clear();
    s.awaitingApproval.clear();
}

// Expects upper-case two-letter codes: "DE" gives EUR, while "de" or an empty text falls through
// to USD.
std::string LocalStore::CurrencyFor(std::string_view country)
{
    static const std::set<std::string, std::less<>> euro{"AT", "BE", "CY", "DE", "EE", "ES", "FI", "FR", "GR", "HR",
                                                         "IE", "IT", "LT", "LU", "LV", "MT", "NL", "PT", "SI", "SK"};
    if (country == "GB")
        return "GBP";
    if (euro.contains(country))
        return "EUR";
    return "USD";
}

// "kv.coinpack.2" has index 3, so EUR gives 5.49. A currency without a row, such as "JPY", gets
// the USD price 4.99.
double LocalStore::PriceFor(std::string_view productId, std::string_view currency)
{
    for (const Tier& t : TIERS)
        if (currency == t.currency)
            return t.prices[TierOf(productId)];
    return TIERS[0].prices[TierOf(productId)];
}

std::string LocalStore::FormatPrice(double price, std::string_view currency)
{
    // Starts with the dollar sign so that an unlisted currency matches the USD price PriceFor
    // gives it.
    const char* symbol = TIERS[0].symbol;
    for (const Tier& t : TIERS)
        if (currency == t.currency)
            symbol = t.symbol;
    char digits[32];
    // Two decimals with the symbol in front: 5.49 in GBP becomes the pound sign followed by
    // "5.49".
    std::snprintf(digits, sizeof digits, "%.2f", price);
    return std::string(symbol) + digits;
}

} // namespace platform
