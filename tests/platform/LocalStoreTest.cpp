/*
 * A file-backed store is driven through its whole cycle: configure a folder and country,
 * initialise with a product list and a listener, start purchases, then dispatch events to the
 * listener. The store is reached through static calls, so its state outlives a single test unless
 * the fixture shuts it down. Its records live in the configured folder, which lets a shutdown
 * followed by a new start stand for a restart of the game.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/LocalStore.h"

namespace platform {
namespace {

// Records a listener is handed, in order.
class Recorder : public LocalStore::Listener {
public:
    void OnInitialized() override { events.push_back("initialized"); }
    void OnInitializeFailed(std::string_view) override { events.push_back("initialize failed"); }
    // The returned answer decides the purchase's fate: Complete confirms it, while Pending leaves
    // it to be delivered again at the next start.
    LocalStore::ProcessResult ProcessPurchase(const LocalStore::Purchase& p) override
    {
        events.push_back("purchase " + p.productId);
        return answer;
    }
    void OnPurchaseFailed(std::string_view id, LocalStore::FailureReason) override
    {
        events.push_back("failed " + std::string(id));
    }
    void OnPurchaseDeferred(std::string_view id) override { events.push_back("deferred " + std::string(id)); }
    std::vector<std::string> events;
    LocalStore::ProcessResult answer = LocalStore::ProcessResult::Complete;
};

// Configures the store on an empty folder for each test and takes it down afterwards. The folder
// name holds only the process id, so tests within one process share it in turn and SetUp clears it
// first.
class LocalStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("korvan-localstore-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        LocalStore::Configure(folder, "US");
    }
    void TearDown() override
    {
        // The store was given a pointer to this fixture's recorder, so it is shut down while the
        // recorder still exists. A test may have called Shutdown already, so a second call has to
        // be harmless.
        LocalStore::Shutdown();
        LocalStore::Configure({});
        std::filesystem::remove_all(folder);
    }
    // Initialises with one consumable and one non-consumable and dispatches at once, so the
    // recorder has its events when this returns. Tests call it again to play the next start.
    void Start()
    {
        LocalStore::Initialize({{"kv.coinpack.1", LocalStore::ProductType::Consumable},
                                {"m.punk", LocalStore::ProductType::NonConsumable}},
                               &recorder);
        LocalStore::DispatchEvents();
    }
    std::filesystem::path folder;
    Recorder recorder;
};

TEST_F(LocalStoreTest, PricesComeFromTheTierTableInTheCountrysCurrency)
{
    EXPECT_EQ(LocalStore::CurrencyFor("DE"), "EUR");
    EXPECT_EQ(LocalStore::CurrencyFor("GB"), "GBP");
    EXPECT_EQ(LocalStore::CurrencyFor("JP"), "USD") << "the fallback currency";
    EXPECT_EQ(LocalStore::FormatPrice(LocalStore::PriceFor("kv.coinpack.4", "USD"), "USD"), "$19.99");
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the 1 of the price would become part of the escape. The two bytes are the pound sign in
    // UTF-8.
    EXPECT_EQ(LocalStore::FormatPrice(LocalStore::PriceFor("m.punk", "GBP"), "GBP"), "\xC2\xA3" "1.99");
}

// A purchase the game keeps pending is delivered again at the next start
// until it is confirmed; an owned non-consumable comes with a receipt.
TEST_F(LocalStoreTest, UnconfirmedPurchasesComeBackAtTheNextStart)
{
    Start();
    recorder.answer = LocalStore::ProcessResult::Pending;
    ASSERT_TRUE(LocalStore::InitiatePurchase("kv.coinpack.1"));
    ASSERT_TRUE(LocalStore::InitiatePurchase("m.punk"));
    LocalStore::DispatchEvents();
    ASSERT_EQ(LocalStore::PendingPurchases().size(), 2u);
    LocalStore::Shutdown();
    // Cleared so that the list compared below holds the second start alone.
    recorder.events.clear();
    recorder.answer = LocalStore::ProcessResult::Complete;
    Start();
    // Initialisation is reported first, then the kept purchases in the order they were made.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"initialized", "purchase kv.coinpack.1", "purchase m.punk"}));
    // The recorder now answers Complete, so redelivery confirms both and nothing is left for a
    // third start.
    EXPECT_TRUE(LocalStore::PendingPurchases().empty());
    bool punkOwned = false;
    for (const auto& p : LocalStore::Products())
        punkOwned = punkOwned || (p.id == "m.punk" && p.hasReceipt);
    EXPECT_TRUE(punkOwned);
}

TEST_F(LocalStoreTest, DamagedRecordsStartEmptyAndUnknownProductsFail)
{
    std::filesystem::create_directories(folder);
    // The text breaks off after the owned key, so it does not parse as JSON.
    std::ofstream(folder / "localstore.json") << "{\"unconfirmed\": [{\"transaction\": 5}], \"owned\": ";
    Start();
    EXPECT_TRUE(LocalStore::PendingPurchases().empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "localstore.json.damaged")) << "kept aside";
    // An unknown product is still accepted here; the refusal reaches the listener through
    // OnPurchaseFailed. False is returned when the store is not initialised, as the last check
    // shows.
    ASSERT_TRUE(LocalStore::InitiatePurchase("kv.unknown"));
    LocalStore::DispatchEvents();
    EXPECT_EQ(recorder.events.back(), "failed kv.unknown");
    LocalStore::Shutdown();
    EXPECT_FALSE(LocalStore::InitiatePurchase("kv.coinpack.1")) << "not initialised";
}

} // namespace
} // namespace platform
