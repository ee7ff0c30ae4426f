/*
 * Tests how a data set turns a JSON document into indexed entries and how its shared copy is
 * loaded from the resources. FromJson reads the entries, numbers them by position, builds the
 * lookup by ID and then calls OnLoaded; SetValues does the same for entries replaced later. The
 * first tests pass documents built in memory, while the resource tests write files below a
 * temporary content root and go through instance or LoadInstance. That path depends on the cached
 * resource root and the static shared copy, which the fixture resets on both sides of a test.
 */
#include "core/InstancedDataSet.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/GameData.h"
#include "core/Global.h"
#include "engine/EngineTestSupport.h"
#include "engine/io/Resources.h"

namespace fs = std::filesystem;
using korvan::DataSetItem;
using korvan::InstancedDataSet;
using Json = nlohmann::ordered_json;

namespace {

using BaseSet = InstancedDataSet<DataSetItem>;

// An entry type with a field of its own.
struct Deck : DataSetItem {
    // Stays at 100 when an entry has no price, as ReadField leaves an absent field alone.
    int32_t price = 100;
    void Read(const Json& entry) override
    {
        // The base reads the common fields such as ID, label and active; leaving this call out
        // would lose them.
        DataSetItem::Read(entry);
        ReadField(entry, "price", price);
    }
};

// A game set: a SET_NAME, a shared copy and a lookup of its own made on load.
class DeckSet : public InstancedDataSet<Deck> {
public:
    static constexpr const char* SET_NAME = "Decks";
    static DeckSet* instance() { return Instance<DeckSet>(); }
    // -1 means that no entry has been chosen yet.
    int32_t cheapest = -1;
    int loadedCalls = 0;

protected:
    // Runs once the indices and lookups are in place, since it uses both d.index and GetData. With
    // prices 50, 20 and 70, cheapest goes from -1 to 0, then to 1, and stays there. On equal
    // prices the earlier entry wins.
    void OnLoaded() override
    {
        ++loadedCalls;
        for (const Deck& d : values())
            if (cheapest < 0 || d.price < GetData(cheapest)->price)
                cheapest = d.index;
    }
};

// Wraps the entries in the document form that FromJson expects. They are pushed one by one because
// the JSON library may read a braced list of pairs as an object instead of an array.
Json Doc(std::initializer_list<Json> entries)
{
    Json array = Json::array();
    for (const auto& e : entries)
        array.push_back(e);
    Json doc = Json::object();
    doc["values"] = std::move(array);
    return doc;
}

// Reduces entry pointers to their IDs, in the same order, so lists can be compared by content.
std::vector<std::string> IDs(const std::vector<const DataSetItem*>& items)
{
    std::vector<std::string> out;
    for (const auto* i : items)
        out.push_back(i->ID);
    return out;
}

} // namespace

TEST(InstancedDataSetTest, RepeatedIdTakesTheLaterIndex)
{
    auto set = BaseSet::FromJson(Doc({{{"ID", "a"}}, {{"ID", "b"}}, {{"ID", "a"}, {"label", "second a"}}}), "test");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->Length(), 3);
    // Entry 2 repeats the ID of entry 0 and takes over the lookup. The ID list still names it
    // once, at the place where it first appeared, so the matching indices read 2, 1. Entry 0
    // itself stays reachable by number.
    EXPECT_EQ(set->GetIndex("a"), 2);
    EXPECT_EQ(set->GetData("a")->label, "second a");
    EXPECT_EQ(set->GetIDs(false), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(set->GetIndices(false), (std::vector<int32_t>{2, 1}));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(set->GetData(i)->index, i);
    EXPECT_EQ(set->GetID(0), "a");
}

TEST(InstancedDataSetTest, ActiveFilteringAndMisses)
{
    auto set = BaseSet::FromJson(
        Doc({{{"ID", "a"}}, {{"ID", "b"}, {"active", false}}, {{"ID", "c"}, {"active", true}}}), "test");
    ASSERT_TRUE(set);
    // An entry without an active field counts as active, so only b drops out. The indices remain
    // positions in the full set: c is 2, not 1.
    EXPECT_EQ(set->GetIDs(true), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(set->GetIDs(false), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(set->GetIndices(true), (std::vector<int32_t>{0, 2}));
    // The values list keeps only active entries whatever the flag says.
    EXPECT_EQ(IDs(set->GetValues(false)), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(IDs(set->GetValues(true)), (std::vector<std::string>{"a", "c"}));

    EXPECT_EQ(set->GetIndex("zz"), -1);
    EXPECT_EQ(set->GetData("zz"), nullptr);
    // Valid indices run from 0 to Length() - 1. Both neighbours of that range give null, and the
    // ID lookup gives an empty text.
    EXPECT_EQ(set->GetData(-1), nullptr);
    EXPECT_EQ(set->GetData(3), nullptr);
    EXPECT_EQ(set->GetID(3), "");

    BaseSet empty;
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_EQ(empty.GetIndex("a"), -1);
    EXPECT_TRUE(empty.GetIDs(false).empty());
}

TEST(InstancedDataSetTest, ReplacingTheEntriesRebuildsTheLookups)
{
    auto set = DeckSet::FromJson<DeckSet>(
        Doc({{{"ID", "oak"}, {"price", 50}}, {{"ID", "maple"}, {"price", 20}}, {{"ID", "pine"}, {"price", 70}}}),
        "test");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->loadedCalls, 1);
    EXPECT_EQ(set->cheapest, 1);
    EXPECT_EQ(set->GetData("pine")->price, 70);

    // One entry in place of three, with its price left at the default 100. Its index is filled in
    // by SetValues.
    std::vector<Deck> fewer(1);
    fewer[0].ID = "birch";
    // OnLoaded starts from the value it finds. Left at 1, cheapest would point past the single new
    // entry, GetData would return null and the price comparison would dereference it.
    set->cheapest = -1;
    set->SetValues(std::move(fewer));
    EXPECT_EQ(set->Length(), 1);
    EXPECT_EQ(set->GetIndex("pine"), -1) << "no lookup may point past the new entries";
    EXPECT_EQ(set->GetData("pine"), nullptr);
    EXPECT_EQ(set->GetIndex("birch"), 0);
    EXPECT_EQ(set->values()[0].index, 0);
    EXPECT_EQ(set->cheapest, 0);
    EXPECT_EQ(set->loadedCalls, 2);
}

TEST(InstancedDataSetTest, BadDocumentsAreRefusedWithTheReason)
{
    // Refusals may be logged, so the messages are dropped to keep the test output readable.
    engine::Log::SetSink([](engine::Log::Level, std::string_view) {});
    // A document, and a piece of text its error must contain. Entries are counted from 0 in
    // messages, so the second one is entry 1. The price 5000000000 is a proper number but exceeds
    // the int32_t limit of 2147483647, and must be refused rather than cut down.
    struct Case {
        const char* what;
        Json document;
        const char* mentions;
    } cases[] = {
        {"not an object", Json::array(), "\"values\""},
        {"no values", Json{{"entries", Json::array()}}, "\"values\""},
        {"entry without ID", Doc({{{"ID", "a"}}, {{"label", "x"}}}), "entry 1"},
        {"ID not a text", Doc({{{"ID", 7}}}), "\"ID\""},
        {"active not a bool", Doc({{{"ID", "a"}, {"active", "yes"}}}), "\"active\""},
        {"price not a number", Doc({{{"ID", "a"}, {"price", "cheap"}}}), "\"price\""},
        {"price too large", Doc({{{"ID", "a"}, {"price", 5000000000LL}}}), "\"price\""},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a message left from the case before cannot satisfy the checks.
        std::string error;
        EXPECT_EQ(DeckSet::FromJson<DeckSet>(c.document, "Decks", &error), nullptr) << c.what;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.what << ": " << error;
        // The source name passed to FromJson has to appear as well, to tell which set is broken.
        EXPECT_NE(error.find("Decks"), std::string::npos) << c.what << ": " << error;
    }
    engine::Log::SetSink(nullptr);
}

// Holds a content folder with an empty Datasets folder under the resource root Game, and collects
// the log messages.
class DataSetResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::Log::SetSink([this](engine::Log::Level, std::string_view m) { log.emplace_back(m); });
        fs::create_directories(content.path() / "Game" / "Datasets");
        std::ofstream(content.path() / "ResourceRoot.txt") << "Game\n";
        engine::Resources::SetContentRoot(content.path());
        // Both resets are needed: the cached root would lead to another folder, and a shared copy
        // from an earlier test would be returned without reading a file.
        korvan::Global::ResetCachesForTesting();
        DeckSet::ResetInstance<DeckSet>();
    }
    void TearDown() override
    {
        DeckSet::ResetInstance<DeckSet>();
        engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
        korvan::Global::ResetCachesForTesting();
        // The sink captures this and writes to log, so it is removed before the fixture goes away.
        engine::Log::SetSink(nullptr);
    }
    void WriteSet(const std::string& name, const std::string& text)
    {
        std::ofstream(content.path() / "Game" / "Datasets" / (name + ".json")) << text;
    }

    enginetest::TempFolder content;
    std::vector<std::string> log;
};

TEST_F(DataSetResourcesTest, SharedCopyLoadsLazilyAndRetriesWhileMissing)
{
    // Nothing is written yet. The miss must not be remembered, since the same call succeeds once
    // the file exists.
    EXPECT_EQ(DeckSet::instance(), nullptr);
    EXPECT_TRUE(log.empty()) << "a missing set is not an error";
    WriteSet("Decks", R"({"values": [{"ID": "oak", "price": 5, "colour": "ignored"}, {"ID": "ash"}]})");
    DeckSet* set = DeckSet::instance();
    ASSERT_NE(set, nullptr) << "the next access loads again";
    EXPECT_EQ(set->Length(), 2);
    // ash has no price and gets the default, and the unknown colour field of oak does not stop the
    // load.
    EXPECT_EQ(set->GetData("ash")->price, 100);
    EXPECT_EQ(DeckSet::instance(), set) << "kept once loaded";
}

TEST_F(DataSetResourcesTest, UnreadableSetIsLoggedAndLeftUnloaded)
{
    // The text breaks off in the middle of a value, so parsing fails. Unlike a missing set, this
    // is reported in the log.
    WriteSet("Decks", R"({"values": [{"ID": "oak", "price": )");
    EXPECT_EQ(DeckSet::instance(), nullptr);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.front().find("Decks"), std::string::npos) << log.front();

    std::string error;
    // LoadInstance tells its caller the reason for a missing set, where instance stays silent.
    EXPECT_EQ(BaseSet::LoadInstance("Nothing", &error), nullptr);
    EXPECT_NE(error.find("Nothing"), std::string::npos);
    EXPECT_EQ(BaseSet::LoadInstance("../ResourceRoot"), nullptr) << "a set name cannot leave the folder";
}

TEST(ShippedDataSetsTest, PowerupsHoldTheFourStoredLevels)
{
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    // This test has no fixture, so it drops the cached resource root itself after choosing the
    // shipped content.
    korvan::Global::ResetCachesForTesting();
    auto set = BaseSet::LoadInstance("Powerups");
    ASSERT_TRUE(set);
    // The entry index is the slot of the player data's powerup levels.
    EXPECT_EQ(set->Length(), korvan::GameData::POWERUP_COUNT);
    // The order is part of the check: saved levels are stored by slot, so moving an entry would
    // give a player's level to a different powerup.
    EXPECT_EQ(set->GetIDs(true), (std::vector<std::string>{"repel", "magnet", "shrink", "shield"}));
}
