/*
 * Runs purchases through StoreManager and LocalStore and checks the raised states against what
 * GameData was granted. A test registers the products with Create, steps frames until the store is
 * up, requests a payment and steps again for the result; the fixture collects each state change in
 * `events`. Save and receipts lie in files, the rest in statics, so a restart is played by
 * clearing the statics and loading again. The crash test needs a real second process, which it
 * gets by running this executable again with a filter.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ShopTestSupport.h"
#include "core/GameData.h"
#include "core/Global.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "platform/LocalStore.h"
#include "shop/ItemDataSets.h"
#include "shop/PurchasePacks.h"
#include "shop/StoreManager.h"

namespace korvan {
namespace {

using platform::LocalStore;
using State = StoreManager::SKPaymentTransactionState;

// The parent sets this variable only in the forked child; where it is unset, the child test skips
// itself.
constexpr const char* CRASH_DIR_SETTING = "KORVAN_TEST_STORE_CRASH_DIR";

// The purchase manager over the local store on a global object, with the
// shipped catalogue and a save in a temporary folder.
class StoreManagerTest : public testing::ShopTest {
protected:
    // The subscription comes before any StartStore, so that purchases the store delivers during
    // start-up are recorded too. The crash test relies on this. The engine is initialised before
    // the global object is created in it.
    void SetUp() override
    {
        ShopTest::SetUp();
        engine::Engine::Init();
        global = engine::GameObject::Create("Global")->AddComponent<Global>();
        ItemDataSets::InstallGameDataServices();
        token = StoreManager::TransactionUpdateEvent.Subscribe(
            [this](const std::string& id, State s) { events.emplace_back(id, s); });
    }

    // The handler captures `this`, so it is removed before the fixture goes. The base tear-down
    // comes last because it flushes the save and deletes the folder the others may still use.
    void TearDown() override
    {
        StoreManager::TransactionUpdateEvent.Unsubscribe(token);
        StoreManager::afterGrantBeforeConfirm.Clear();
        engine::Engine::Shutdown();
        StoreManager::ResetForTesting();
        PurchasePacks::Clear();
        ShopTest::TearDown();
    }

    // The manager registers what the game sells: a costume, a special
    // board, every shop item.
    void StartStore()
    {
        // The first list names the non-consumables, the second the consumables. Both are callbacks
        // that read the current ShopItemDataSet when they run, and the `consumable` flag puts a
        // shop item in exactly one of them.
        StoreManager::Create(
            [] {
                std::vector<std::string> ids{"m.punk", "sb.hover", "kv.pack.test"};
                for (const auto& item : ShopItemDataSet::instance()->data)
                    if (!item.consumable)
                        ids.push_back(item.id);
                return ids;
            },
            [] {
                std::vector<std::string> ids;
                for (const auto& item : ShopItemDataSet::instance()->data)
                    if (item.consumable)
                        ids.push_back(item.id);
                return ids;
            });
        // Two frames bring up the service and finish the first product refresh; before that,
        // payment requests are refused.
        Frames(2);
    }

    static void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine::Engine::Step();
    }

    // Forgets the process's state as a new start would; the files stay.
    void Restart()
    {
        // Needs a save already written to disk, because Load must succeed after `current` is
        // dropped. The purchase flags are cleared so that a later true can only come from the
        // store. The subscription from SetUp stays in force, and `events` is emptied just before
        // the start, so it then holds only what the new start raised.
        engine::Engine::Shutdown();
        StoreManager::ResetForTesting();
        GameData::costumePartsIAP.fill(0);
        GameData::specialBoardsIAP.fill(0);
        GameData::hasCoinDoubler = false;
        GameData::current.reset();
        ASSERT_TRUE(GameData::Load());
        engine::Engine::Init();
        global = engine::GameObject::Create("Global")->AddComponent<Global>();
        events.clear();
        StartStore();
    }

    std::vector<State> StatesOf(const std::string& id) const
    {
        // Keeps the order of arrival, so a test can compare the whole sequence and not just the
        // last state.
        std::vector<State> out;
        for (const auto& [p, s] : events)
            if (p == id)
                out.push_back(s);
        return out;
    }

    Global* global = nullptr;
    engine::EventToken token{};
    std::vector<std::pair<std::string, State>> events;
};

// Each outcome of the store as the screens see it, and what it grants.
TEST_F(StoreManagerTest, PurchaseOutcomesRaiseTheirStatesAndGrantOnlyOnSuccess)
{
    struct Case {
        LocalStore::Outcome outcome;
        const char* product;
        std::vector<State> states;
        int32_t coins;
        int32_t keys;
    };
    // Only the two Success rows carry amounts, and one product may give both kinds: kv.coinpack.3
    // adds 12000 coins and 5 keys. The Pending row must stay last, since the approval after the
    // loop needs its purchase and its manager still in place; another round would reset both the
    // manager and the save.
    const Case cases[] = {
        {LocalStore::Outcome::Success, "kv.coinpack.3", {State::Purchasing, State::Purchased}, 12000, 5},
        {LocalStore::Outcome::Success, "kv.keypack.2", {State::Purchasing, State::Purchased}, 0, 25},
        {LocalStore::Outcome::Cancel, "kv.coinpack.1", {State::Purchasing, State::Canceled}, 0, 0},
        {LocalStore::Outcome::Fail, "kv.coinpack.1", {State::Purchasing, State::Failed}, 0, 0},
        {LocalStore::Outcome::Pending, "kv.coinpack.1", {State::Purchasing, State::Deferred}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product + std::string(" outcome ") + std::to_string(static_cast<int>(c.outcome)));
        // A new manager and a new GameData for each case, so the totals below are this purchase's
        // alone and not a running sum.
        StoreManager::ResetForTesting();
        GameData::current = std::make_unique<GameData>();
        events.clear();
        StartStore();
        LocalStore::SetOutcome(c.outcome);
        ASSERT_TRUE(StoreManager::RequestProductPayment(c.product));
        Frames(2);
        EXPECT_EQ(StatesOf(c.product), c.states);
        EXPECT_EQ(GameData::current->coinsPurchased, c.coins);
        EXPECT_EQ(GameData::current->keysPurchased, c.keys);
        EXPECT_TRUE(LocalStore::PendingPurchases().empty()) << "a granted purchase is confirmed";
    }
    // The purchase waiting for approval completes once approved.
    LocalStore::ApproveDeferred();
    Frames(2);
    // The list is now Purchasing, Deferred, Purchased; the grant of 1000 coins arrives only with
    // the last of these.
    EXPECT_EQ(StatesOf("kv.coinpack.1").back(), State::Purchased);
    EXPECT_EQ(GameData::current->coinsPurchased, 1000);
}

TEST_F(StoreManagerTest, NothingIsBoughtBeforeTheStoreIsUp)
{
    StoreManager::Create([] { return std::vector<std::string>{"m.punk"}; },
                         [] { return std::vector<std::string>{"kv.coinpack.1"}; });
    // Registered, the service not initialised yet.
    EXPECT_FALSE(StoreManager::RequestProductPayment("kv.coinpack.1"));
    // Starts as true, so that the false below proves the callback was called, and called before
    // RestorePurchases returned.
    bool restored = true;
    StoreManager::RestorePurchases([&](bool ok) { restored = ok; });
    EXPECT_FALSE(restored);
    int answered = 0;
    // Counts an answer only if it holds exactly one product, so an early empty answer would leave
    // the count too low at the end. One request is for a consumable and one for a non-consumable,
    // so both lists are covered.
    StoreManager::GetStoreProducts({"kv.coinpack.1"}, [&](const auto& a) { answered += a.size() == 1; });
    StoreManager::GetStoreProducts({"m.punk"}, [&](const auto& a) { answered += a.size() == 1; });
    EXPECT_EQ(answered, 0) << "they wait for the store";
    Frames(2);
    EXPECT_EQ(answered, 2) << "both answered by the first refresh";
}

// Prices in the player's currency, only for registered products; an id
// never registered is left out instead of holding the request forever.
TEST_F(StoreManagerTest, ProductRequestsAreAnsweredForRegisteredIdsInTheCurrency)
{
    LocalStore::Configure(folder / "store", "DE");
    StoreManager::Create([] { return std::vector<std::string>{"m.punk"}; },
                         [] { return std::vector<std::string>{"kv.coinpack.1"}; });
    LocalStore::Configure(folder / "store", "DE");
    Frames(2);
    std::map<std::string, StoreProductRef> answer;
    bool answered = false;
    // Three ids are asked for but only two are registered, hence the size of 2 below. `answer` is
    // copied out because the map belongs to the callback's caller.
    StoreManager::GetStoreProducts({"kv.coinpack.1", "m.punk", "deck.cruiser"}, [&](const auto& a) {
        answer = a;
        answered = true;
    });
    ASSERT_TRUE(answered) << "cached and fresh: answered before the call returns";
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_FALSE(answer.contains("deck.cruiser"));
    EXPECT_EQ(answer["kv.coinpack.1"]->priceCurrencyCode, "EUR");
    // The three escaped bytes are the euro sign in UTF-8. The literal is split because a hex
    // escape takes in all hex digits that follow, so the 1 of the price would become part of it.
    EXPECT_EQ(answer["kv.coinpack.1"]->price, "\xE2\x82\xAC" "1.09");
    // Micros are millionths of the currency unit: 1.09 times 1,000,000 is 1,090,000, and 4.99 set
    // below gives 4,990,000.
    EXPECT_EQ(answer["kv.coinpack.1"]->priceAmountMicros, 1'090'000);
    StoreProduct p;
    p.SetLocalizedPrice(4.99);
    EXPECT_EQ(p.priceAmountMicros, 4'990'000);
}

// Non-consumables live in memory: every start grants them again from the
// store's receipts, and restore hands them over again.
TEST_F(StoreManagerTest, OwnedNonConsumablesAreGrantedAgainAtEveryStart)
{
    StartStore();
    ASSERT_TRUE(StoreManager::RequestProductPayment("m.punk"));
    ASSERT_TRUE(StoreManager::RequestProductPayment("kv.coindoubler.1"));
    Frames(2);
    // Costume ownership is looked up by the position in the data set, not by the product id.
    const int32_t punk = CostumeDataSet::instance()->GetIndex("m.punk");
    EXPECT_TRUE(GameData::GetCostumePurchased(punk));
    EXPECT_TRUE(GameData::HasCoinDoubler());
    // Save and Flush put the file on disk, which Restart needs for its Load to succeed.
    GameData::Save();
    Persist::Flush();
    Restart();
    EXPECT_TRUE(GameData::GetCostumePurchased(punk)) << "from the receipt";
    EXPECT_TRUE(GameData::HasCoinDoubler());
    // Cleared by hand, since the start has just granted it; otherwise the check after the restore
    // would pass without one.
    GameData::hasCoinDoubler = false;
    bool ok = false;
    StoreManager::RestorePurchases([&](bool r) { ok = r; });
    Frames(2);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(GameData::HasCoinDoubler()) << "restored";
}

// A pack product grants every item it bundles.
TEST_F(StoreManagerTest, APackPurchaseGrantsItsItems)
{
    auto pack = std::make_shared<PurchasePacks::Pack>();
    pack->productID = "kv.pack.test";
    // One item of each kind, because each is recorded in a different place: a costume, a board
    // part of type Deck and a doubler flag. The pack's own id is among those StartStore registers,
    // so it can be bought.
    pack->productIDs = {"m.punk", "deck.cruiser", "kv.keydoubler.1"};
    ASSERT_TRUE(PurchasePacks::AddPack(pack));
    StartStore();
    ASSERT_TRUE(StoreManager::RequestProductPayment("kv.pack.test"));
    Frames(2);
    EXPECT_TRUE(GameData::GetCostumePurchased(CostumeDataSet::instance()->GetIndex("m.punk")));
    EXPECT_TRUE(GameData::GetBoardPartPurchased(DeckDataSet::instance()->GetIndex("deck.cruiser"), GameData::Deck));
    EXPECT_TRUE(GameData::HasKeyDoubler());
}

// The child half of the crash test: buys a coin pack in the folder the
// parent names and dies between the grant and the confirmation.
TEST_F(StoreManagerTest, DISABLED_CrashChild)
{
    const char* dir = std::getenv(CRASH_DIR_SETTING);
    if (!dir)
        GTEST_SKIP() << "run by the crash test in a child process";
    // Replaces the fixture's own folder, so that the save outlives this process and the parent can
    // load it.
    GameData::SetSaveGamePath(dir);
    GameData::Load(); // a new save
    StartStore();
    // SIGKILL cannot be caught and runs no tear-down or destructors, so the grant must be flushed
    // here or it would be lost with the process. The hook is set after StartStore and fires during
    // the frames that follow the request.
    StoreManager::afterGrantBeforeConfirm.Set([](std::string_view) {
        Persist::Flush();
        std::raise(SIGKILL);
    });
    ASSERT_TRUE(StoreManager::RequestProductPayment("kv.coinpack.3"));
    Frames(2);
    ADD_FAILURE() << "the child was to be killed before this";
}

// Killed after the grant is saved and before the store hears of it: the
// next start gets the purchase again and confirms it without a second grant.
TEST_F(StoreManagerTest, APurchaseKilledBetweenGrantAndConfirmIsGrantedOnce)
{
    // Inside the fixture's folder, so the ordinary tear-down removes it as well.
    const std::filesystem::path dir = folder / "crash";
    std::filesystem::create_directories(dir);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv(CRASH_DIR_SETTING, dir.c_str(), 1);
        // Executing the test binary again gives the child its own statics and a clean engine
        // instead of a copy of the parent's. If exec fails, _exit ends the copy at once with 127,
        // which the parent sees as a normal exit and not as the expected signal.
        execl("/proc/self/exe", "child", "--gtest_filter=StoreManagerTest.DISABLED_CrashChild",
              "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child died at the kill point";

    // The path changes before the store is shut down and the save is loaded, so that both the
    // grant and the unconfirmed purchase are taken up from the child's folder.
    GameData::SetSaveGamePath(dir);
    LocalStore::Shutdown();
    GameData::current.reset();
    ASSERT_TRUE(GameData::Load());
    EXPECT_EQ(GameData::current->coinsPurchased, 12000) << "the grant was on disk before the kill";
    StoreManager::ResetForTesting();
    StartStore();
    // Purchased alone, without Purchasing before it, shows that the start delivered the purchase
    // and no new request was made. A second grant would bring the coins to 24000.
    EXPECT_EQ(StatesOf("kv.coinpack.3"), std::vector<State>{State::Purchased}) << "delivered again";
    EXPECT_EQ(GameData::current->coinsPurchased, 12000) << "and not granted twice";
    EXPECT_EQ(GameData::current->keysPurchased, 5);
    EXPECT_TRUE(LocalStore::PendingPurchases().empty()) << "confirmed this time";

    // A later start has nothing left to deliver.
    Restart();
    // Restart emptied `events`, so an empty list means that this start delivered nothing.
    EXPECT_TRUE(StatesOf("kv.coinpack.3").empty());
    EXPECT_EQ(GameData::current->coinsPurchased, 12000);
}

} // namespace
} // namespace korvan
