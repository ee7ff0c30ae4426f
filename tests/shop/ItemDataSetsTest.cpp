/*
 * Checks the shop's item data sets: the shipped JSON, small sets written inline, rejected entries,
 * loading on demand, and their use by player data and the sound table. Tests that need exact
 * contents call Install(), which parses the values and makes the result the type's shared
 * instance, so code that goes through instance() sees it. What the player owns is kept apart in
 * GameData under item indices, so the prize tests prepare both the entries and the ownership
 * before asking for a pool.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "core/AudioManager.h"
#include "core/SoundEffect.h"
#include "shop/ItemDataSets.h"
#include "shop/ShopTestSupport.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using namespace korvan;

namespace {

class ItemDataSetsTest : public korvan::testing::ShopTest {
protected:
    // Gives ownership to the set's shared instance and returns a plain pointer to it. That pointer
    // is good only until the same set type is installed again or reset.
    template <class Set>
    static Set* Install(const ordered_json& values)
    {
        std::string error;
        // The template keyword is needed because Set is a template parameter; without it the
        // compiler would read the < as a comparison.
        auto set = Set::template FromJson<Set>(ordered_json{{"values", values}}, "inline", &error);
        EXPECT_NE(set, nullptr) << error;
        // Taken before the move, which leaves the local pointer empty.
        Set* raw = set.get();
        Set::template SetInstance<Set>(std::move(set));
        return raw;
    }

    // Keeps the order of the entries, so comparing the result checks the pool's order as well as
    // its contents.
    template <class T>
    static std::vector<std::string> Ids(const std::vector<const T*>& entries)
    {
        std::vector<std::string> ids;
        for (const T* e : entries)
            ids.push_back(e->ID);
        return ids;
    }
};

TEST_F(ItemDataSetsTest, ShippedSetsHoldTheDefaultsWithinTheirCapacities)
{
    const CostumeDataSet* costumes = CostumeDataSet::instance();
    ASSERT_NE(costumes, nullptr);
    // A length greater than an index means that the index is valid: a set of 2 holds 0 and 1. The
    // capacity, in contrast, may be filled exactly.
    EXPECT_GT(costumes->Length(), GameData::DEFAULT_COSTUME_RURIZ);
    EXPECT_LE(costumes->Length(), CostumeDataSet::CAPACITY);
    EXPECT_EQ(costumes->GetData(GameData::DEFAULT_COSTUME_ZUDA)->characterIndex(), 0);
    EXPECT_EQ(costumes->GetData(GameData::DEFAULT_COSTUME_RURIZ)->characterIndex(), 1);
    // GetData() takes an ID as well as an index; the Christmas costume is known by its ID, the
    // defaults by their positions.
    const Costume::Data* xmas = costumes->GetData(GameData::CHRISTMAS_COSTUME);
    ASSERT_NE(xmas, nullptr);
    EXPECT_EQ(xmas->characterIndex(), 0);
    EXPECT_EQ(xmas->ModelFolder(), "Costumes/Zuda");
    EXPECT_EQ(xmas->ModelPath(xmas->ModelFolder()), "Korvan/Costumes/Zuda/Xmas1");
    EXPECT_EQ(costumes->GetIDs(false).size(), static_cast<size_t>(costumes->Length())) << "IDs are unique";
    // Collects the distinct values, so the check demands that each listed effect is used by at
    // least one shipped costume and that no other value appears.
    std::set<int32_t> effects;
    for (const auto& c : costumes->values())
        effects.insert(c.crashEffect);
    EXPECT_EQ(effects, (std::set<int32_t>{-1, 0, 1, 2, 3}));

    struct Bound {
        int32_t length;
        int32_t capacity;
    };
    const DeckDataSet* decks = DeckDataSet::instance();
    const TruckDataSet* trucks = TruckDataSet::instance();
    const GraphicDataSet* graphics = GraphicDataSet::instance();
    const SpecialBoardSet* boards = SpecialBoardSet::instance();
    ASSERT_TRUE(decks && trucks && graphics && boards);
    // The four sets are different types, so their numbers are copied into one plain struct to pass
    // through a single loop.
    for (Bound b : {Bound{decks->Length(), DeckDataSet::CAPACITY}, Bound{trucks->Length(), TruckDataSet::CAPACITY},
                    Bound{graphics->Length(), GraphicDataSet::CAPACITY},
                    Bound{boards->Length(), SpecialBoardSet::CAPACITY}}) {
        EXPECT_GT(b.length, GameData::DEFAULT_BOARD_INDEX);
        EXPECT_LE(b.length, b.capacity);
    }
    EXPECT_EQ(decks->GetData(0)->folderName, "Boards/Decks");
    EXPECT_EQ(trucks->GetData(0)->folderName, "Boards/Trucks");
    EXPECT_EQ(graphics->GetData(0)->scaling, glm::vec2(2, 1));

    // Every override names an entry, and every board powerup a powerup.
    auto powerups = engine::Resources::LoadJson("Korvan/Datasets/Powerups");
    // The powerup list is read as raw JSON, which makes the check compare the names used by the
    // boards with the IDs in the file itself.
    ASSERT_TRUE(powerups);
    std::set<std::string> powerupIds;
    for (const auto& p : (*powerups)["values"])
        powerupIds.insert(p["ID"].get<std::string>());
    for (const auto& board : boards->values()) {
        // Each getter comes back empty when its override ID names no entry, so one misspelt ID in
        // the shipped boards fails here under that board's ID.
        EXPECT_TRUE(board.GetDeck() && board.GetTrucks() && board.GetGraphic()) << board.ID;
        if (board.powerup != BoardSkin::SpecialBoardData::none) {
            EXPECT_TRUE(powerupIds.contains(std::string(BoardSkin::SpecialBoardData::PowerupName(board.powerup))))
                << board.ID;
        }
    }

    const CharacterDataSet* characters = CharacterDataSet::instance();
    ASSERT_NE(characters, nullptr);
    ASSERT_EQ(characters->data.size(), 2u);
    EXPECT_EQ(characters->data[0].name, "Zuda");
    EXPECT_EQ(characters->data[1].name, "Minty");
    // Compares addresses: current() points into the set's own data, so the result follows the
    // selected character and must not outlive the set.
    EXPECT_EQ(CharacterDataSet::current(), &characters->data[0]);
    GameData::SetCharacter(1);
    EXPECT_EQ(CharacterDataSet::current(), &characters->data[1]);
    // Two characters have the indices 0 and 1, so 2 is the first one past the end and gives null.
    EXPECT_EQ(CharacterDataSet::GetCharacter(2), nullptr);
}

TEST_F(ItemDataSetsTest, CostumeIndicesPerCharacter)
{
    // The character may be written as a name or as an index, so "Minty" and 1 mean the same rider.
    // An entry without an active field counts as active.
    const CostumeDataSet* set = Install<CostumeDataSet>({
        {{"ID", "a"}, {"character", "Zuda"}},
        {{"ID", "b"}, {"character", "Minty"}},
        {{"ID", "c"}, {"character", 1}, {"active", false}},
        {{"ID", "d"}, {"character", "Zuda"}, {"active", false}},
        {{"ID", "e"}, {"character", "Minty"}},
    });
    // Character 1 has entries 1, 2 and 4, and the active-only list drops the inactive 2. The
    // results are positions in the whole set, not a fresh numbering per character.
    EXPECT_EQ(set->GetCostumeIndices(1, true), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(set->GetCostumeIndices(1, false), (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(set->GetCostumeIndices(0, true), (std::vector<int32_t>{0}));
    EXPECT_TRUE(set->GetCostumeIndices(2, false).empty());
}

TEST_F(ItemDataSetsTest, PrizePoolsOfferWhatIsNotOwnedYet)
{
    // Entries that say nothing about winnable or active count as both, so d0, d1 and d4 can be
    // won. d2 is out as not winnable and d3 as inactive.
    const DeckDataSet* decks = Install<DeckDataSet>({
        {{"ID", "d0"}},
        {{"ID", "d1"}},
        {{"ID", "d2"}, {"winnable", false}},
        {{"ID", "d3"}, {"active", false}},
        {{"ID", "d4"}},
    });
    // Deck 0 is owned from the start.
    EXPECT_EQ(Ids(decks->GetWinnableItems()), (std::vector<std::string>{"d1", "d4"}));
    // With deck 0 owned from the start, unlocking 1 and buying 4 leaves nothing new to win. The
    // pool then starts over with owned entries included, so a prize can still be drawn.
    GameData::SetBoardPartUnlocked(1, BoardSkin::Deck);
    GameData::SetBit(GameData::decksIAP, 4); // bought in the store counts as owned
    EXPECT_EQ(Ids(decks->GetWinnableItems()), (std::vector<std::string>{"d0", "d1", "d4"}))
        << "owning every winnable deck gives the whole winnable list";

    const CostumeDataSet* costumes = Install<CostumeDataSet>({
        {{"ID", "c0"}},
        {{"ID", "c1"}},
        {{"ID", "c2"}, {"winnable", false}},
        {{"ID", "c3"}},
    });
    // c0 is the default costume; c1 owns all but its legs, c3 only its legs.
    for (int part : {0, 1, 3})
        GameData::SetCostumePartUnlocked(1, part);
    GameData::SetCostumePartUnlocked(3, Costume::Legs);
    // The loop above unlocked parts 0, 1 and 3 of c1, which leaves only its legs to win. c3 is the
    // reverse case, so it turns up when the head is asked for.
    EXPECT_EQ(Ids(costumes->GetWinnableItems(Costume::Legs)), (std::vector<std::string>{"c1"}));
    EXPECT_EQ(Ids(costumes->GetWinnableItems(Costume::Head)), (std::vector<std::string>{"c3"}));
    // With -1 no single part is meant: a costume stays in the pool as long as at least one of its
    // parts is missing. c0 is owned completely and stays out.
    EXPECT_EQ(Ids(costumes->GetWinnableItems(-1)), (std::vector<std::string>{"c1", "c3"}));

    const TruckDataSet* trucks = Install<TruckDataSet>({
        {{"ID", "t0"}, {"winnable", false}},
        {{"ID", "t1"}, {"active", false}},
        {{"ID", "t2"}, {"active", false}},
    });
    // Starting over applies only when there are winnable active entries. Here t0 is active but not
    // winnable, and t1 and t2 are winnable but inactive, so callers have to cope with an empty
    // list.
    EXPECT_TRUE(trucks->GetWinnableItems().empty()) << "winnable entries that are all inactive give nothing";

    const SpecialBoardSet* boards = Install<SpecialBoardSet>({{{"ID", "s0"}}, {{"ID", "s1"}}});
    GameData::SetSpecialBoardUnlocked(1);
    // Board s0 is offered although it is the first entry: unlike deck 0 and graphic 0, special
    // board 0 is not owned from the start.
    EXPECT_EQ(Ids(boards->GetWinnableItems()), (std::vector<std::string>{"s0"}));
    const GraphicDataSet* graphics = Install<GraphicDataSet>({{{"ID", "g0"}}, {{"ID", "g1"}}});
    EXPECT_EQ(Ids(graphics->GetWinnableItems()), (std::vector<std::string>{"g1"}));
}

TEST_F(ItemDataSetsTest, SpecialBoardsBuildFromOverridesOrTheirOwnModels)
{
    Install<DeckDataSet>({{{"ID", "deck.a"}, {"fileName", "A"}, {"height", 0.09}}});
    Install<TruckDataSet>({{{"ID", "trucks.a"}, {"fileName", "TA"}, {"height", 0.11}}});
    Install<GraphicDataSet>({{{"ID", "graphic.a"}, {"texture", "Tex/A"}}});
    // The overrides are looked up by ID in the sets installed above, so those have to be in place
    // before the getters are called. The first board has no overrides and brings its own models,
    // the second takes all three parts from the sets.
    const SpecialBoardSet* boards = Install<SpecialBoardSet>({
        {{"ID", "sb.own"}, {"fileName", "Hover"}, {"deckHeight", 0.12}, {"truckHeight", 0.18},
         {"frontTruckOffset", 0.31}, {"graphicTexture", "Tex/Hover"}, {"materialOverride", "Mat/Glow"},
         {"powerup", "magnet"}},
        {{"ID", "sb.parts"}, {"fileName", "Parts"}, {"deckOverrideID", "deck.a"}, {"truckOverrideID", "trucks.a"},
         {"graphicOverrideID", "graphic.a"}, {"powerup", 0}},
        {{"ID", "sb.broken"}, {"deckOverrideID", "deck.none"}},
    });

    const auto& own = *boards->GetData("sb.own");
    EXPECT_EQ(own.powerup, BoardSkin::SpecialBoardData::magnet);
    // The entry gives no foot offset, so 0.3 is the default, and the deck built from the board
    // takes it over below.
    EXPECT_FLOAT_EQ(own.frontFootOffset, 0.3f);
    auto deck = own.GetDeck();
    auto trucks = own.GetTrucks();
    auto graphic = own.GetGraphic();
    ASSERT_TRUE(deck && trucks && graphic);
    // For a board with its own models, fileName becomes a folder: "Hover" leads to Special/Hover,
    // where the files are called Deck and Trucks.
    EXPECT_EQ(deck->ModelPath(deck->folderName), "Korvan/Boards/Special/Hover/Deck");
    EXPECT_EQ(trucks->ModelPath(trucks->folderName), "Korvan/Boards/Special/Hover/Trucks");
    EXPECT_FLOAT_EQ(deck->height, 0.12f);
    EXPECT_FLOAT_EQ(deck->frontFootOffset, 0.3f);
    EXPECT_FLOAT_EQ(deck->frontTruckOffset, 0.31f);
    EXPECT_FLOAT_EQ(trucks->height, 0.18f);
    EXPECT_EQ(graphic->texture, "Tex/Hover");
    EXPECT_EQ(graphic->materialOverride, "Mat/Glow");
    EXPECT_EQ(graphic->scaling, glm::vec2(1, 1)) << "an ordinary graphic scales (2, 1)";
    // The three parts have different types, so each is cast to the common base to fit one list.
    for (const DataSetItem* made : {static_cast<const DataSetItem*>(&*deck), static_cast<const DataSetItem*>(&*trucks),
                                    static_cast<const DataSetItem*>(&*graphic)}) {
        EXPECT_TRUE(made->ID.empty());
        // Parts made from a board belong to no set, so their index stays 0. It must not be used
        // for a lookup: it would find the set's first entry, not this part.
        EXPECT_EQ(made->index, 0);
    }

    const auto& parts = *boards->GetData("sb.parts");
    // A powerup may be given by number as well as by name, and 0 is shield. It is a real powerup,
    // so testing for zero is no way to ask whether a board has one.
    EXPECT_EQ(parts.powerup, BoardSkin::SpecialBoardData::shield);
    EXPECT_EQ(parts.GetDeck()->ID, "deck.a");
    // The override wins over the board's own fileName: "Parts" is left aside and the path is that
    // of deck.a.
    EXPECT_EQ(parts.GetDeck()->ModelPath(parts.GetDeck()->folderName), "Korvan/Boards/Decks/A");
    EXPECT_EQ(parts.GetTrucks()->ID, "trucks.a");
    EXPECT_EQ(parts.GetGraphic()->ID, "graphic.a");
    EXPECT_EQ(parts.GetGraphic()->scaling, glm::vec2(2, 1));

    // The set itself loads with the unknown ID in it; the failed lookup only shows when the deck
    // is asked for.
    EXPECT_FALSE(boards->GetData("sb.broken")->GetDeck()) << "an override naming no deck gives none";
}

TEST_F(ItemDataSetsTest, BadEntriesNameTheirField)
{
    // Each entry is right except for one field, so the error has just one field to name.
    struct Bad {
        ordered_json entry;
        const char* field;
    };
    // The numbers lie outside the accepted range: character 3 where there are only 0 and 1, and
    // crash effect 4 where the effects end at 3. The last entry has the wrong type, since winnable
    // takes a boolean and not a 1.
    const Bad costumes[] = {
        {{{"ID", "x"}, {"character", "Bob"}}, "character"},
        {{{"ID", "x"}, {"character", 3}}, "character"},
        {{{"ID", "x"}, {"crashEffect", "Explode"}}, "crashEffect"},
        {{{"ID", "x"}, {"crashEffect", 4}}, "crashEffect"},
        {{{"ID", "x"}, {"winnable", 1}}, "winnable"},
    };
    for (const auto& b : costumes) {
        // A fresh string for each entry, so the message of an earlier entry cannot satisfy the
        // search.
        std::string error;
        EXPECT_EQ(CostumeDataSet::FromJson<CostumeDataSet>({{"values", {b.entry}}}, "inline", &error), nullptr);
        EXPECT_NE(error.find(b.field), std::string::npos) << error;
    }
    const Bad boards[] = {
        {{{"ID", "x"}, {"powerup", "turbo"}}, "powerup"},
        {{{"ID", "x"}, {"deckHeight", "tall"}}, "deckHeight"},
    };
    for (const auto& b : boards) {
        std::string error;
        EXPECT_EQ(SpecialBoardSet::FromJson<SpecialBoardSet>({{"values", {b.entry}}}, "inline", &error), nullptr);
        EXPECT_NE(error.find(b.field), std::string::npos) << error;
    }
    std::string error;
    // The scaling needs two components, and the list here has only one.
    EXPECT_EQ(GraphicDataSet::FromJson<GraphicDataSet>({{"values", {{{"ID", "g"}, {"scaling", {1}}}}}}, "inline",
                                                       &error),
              nullptr);
    EXPECT_NE(error.find("scaling"), std::string::npos) << error;
    // The character set has a FromJson of its own, without a type argument, and keeps its entries
    // under "data" instead of "values".
    EXPECT_EQ(CharacterDataSet::FromJson({{"data", {{{"name", "Zuda"}, {"sfxOverrides", {{{"type", "Nope"}}}}}}}},
                                         "inline", &error),
              nullptr);
    EXPECT_NE(error.find("sfxOverrides"), std::string::npos) << error;
}

TEST_F(ItemDataSetsTest, AMissingSetIsLoadedOnTheNextAccess)
{
    const fs::path content = folder / "content";
    fs::create_directories(content / "Korvan" / "Datasets");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the next line uses the folder.
    std::ofstream(content / "ResourceRoot.txt") << "Korvan";
    UseContent(content);
    // The folder holds no data sets yet, so the load fails. The null result must not be
    // remembered, or the file written below would go unnoticed.
    EXPECT_EQ(DeckDataSet::instance(), nullptr);
    EXPECT_EQ(CharacterDataSet::instance(), nullptr);
    std::ofstream(content / "Korvan" / "Datasets" / "Decks.json") << R"({"values": [{"ID": "only"}]})";
    ASSERT_NE(DeckDataSet::instance(), nullptr);
    EXPECT_EQ(DeckDataSet::instance()->GetIndex("only"), 0);
    // An unknown ID gives -1, which keeps it apart from the valid index 0.
    EXPECT_EQ(DeckDataSet::instance()->GetIndex("other"), -1);
}

TEST_F(ItemDataSetsTest, PlayerDataReachesTheSetsThroughItsHooks)
{
    // Has to come first: the calls below pass item IDs, and the player data relies on these hooks
    // to turn them into indices.
    ItemDataSets::InstallGameDataServices();
    const CostumeDataSet* costumes = CostumeDataSet::instance();
    const int32_t xmas = costumes->GetIndex(GameData::CHRISTMAS_COSTUME);

    EXPECT_TRUE(GameData::SetCostumeUnlocked(GameData::CHRISTMAS_COSTUME));
    // Unlocking a whole costume by ID covers its single parts too; the feet are checked as one of
    // them.
    EXPECT_TRUE(GameData::GetCostumePartUnlocked(xmas, Costume::Feet));
    // A costume is worn by its own rider, whoever is selected.
    GameData::SetCharacter(0);
    // Character 0 is selected, but this costume belongs to rider 1. The owner is taken from the
    // costume's entry, so rider 1 wears it and rider 0 keeps the default.
    GameData::SetCostume(GameData::DEFAULT_COSTUME_RURIZ + 1);
    EXPECT_EQ(GameData::GetCostumeForPart(1, Costume::Head), GameData::DEFAULT_COSTUME_RURIZ + 1);
    EXPECT_EQ(GameData::GetCostumeForPart(0, Costume::Head), GameData::DEFAULT_COSTUME_ZUDA);

    // Store products by their data-set IDs.
    const std::string board = SpecialBoardSet::instance()->GetID(1);
    const std::string deck = DeckDataSet::instance()->GetID(3);
    const std::string trucks = TruckDataSet::instance()->GetID(2);
    const std::string graphic = GraphicDataSet::instance()->GetID(5);
    // The four board items were taken from positions 1, 3, 2 and 5. As these all differ, a
    // purchase noted under another item's index would show in the checks below.
    for (const std::string& id : {std::string(GameData::CHRISTMAS_COSTUME), board, deck, trucks, graphic})
        GameData::ApplyNonConsumable(id);
    EXPECT_TRUE(GameData::GetCostumePurchased(xmas));
    EXPECT_TRUE(GameData::GetSpecialBoardPurchased(1));
    EXPECT_TRUE(GameData::GetBoardPartPurchased(3, BoardSkin::Deck));
    EXPECT_TRUE(GameData::GetBoardPartPurchased(2, BoardSkin::Trucks));
    EXPECT_TRUE(GameData::GetBoardPartPurchased(5, BoardSkin::Graphic));

    // Packs by the shop catalogue.
    ASSERT_TRUE(GameData::ApplyConsumable("kv.coinpack.1", 2));
    // The second argument is a quantity, so the coins of one pack are multiplied by it: two packs
    // of 500 would make 1000.
    EXPECT_EQ(GameData::current->coinsPurchased,
              2 * ShopItemDataSet::GetItem("kv.coinpack.1")->coins);
    EXPECT_FALSE(GameData::ApplyConsumable("kv.coinpack.99", 1));

    // A loaded save keeps selections inside the shipped sets.
    GameData::current->costumePartsIndex[1][0] = costumes->Length() - 1;
    // The length is one past the last valid index. With 10 boards the valid ones are 0 to 9, so 10
    // is reset to -1, no special board, while the costume at the last valid index above is kept.
    GameData::current->specialBoardsIndex[0] = SpecialBoardSet::instance()->Length();
    GameData::current->ClampIndices();
    EXPECT_EQ(GameData::current->costumePartsIndex[1][0], costumes->Length() - 1);
    EXPECT_EQ(GameData::current->specialBoardsIndex[0], -1);

    // The audio manager gives the rider its voice through the character data.
    EXPECT_TRUE(AudioManager::applyCharacterOverrides.IsSet());
    // The hook is static and would otherwise stay installed for the tests that run after this one.
    AudioManager::applyCharacterOverrides.Clear();
}

TEST_F(ItemDataSetsTest, TheCurrentCharacterGetsItsOwnVoice)
{
    // The clips hold eight zero samples because only their names matter here; the checks use them
    // to tell one clip from another.
    auto clip = [](const char* name) { return engine::AudioClip::Create(name, 1, 22050, std::vector<float>(8)); };
    auto set = std::make_unique<CharacterDataSet>();
    // Character 0 keeps its default entry with no overrides, which gives the case where the table
    // must stay as it is.
    set->data.resize(2);
    set->data[1].sfxOverrides = {
        {SoundType::PlayerScream, {clip("scream.a"), clip("scream.b")}},
        {SoundType::CountBeep, {clip("beep")}}, // no such effect in the table: skipped
        {SoundType::Jump, {clip("hop")}},
    };
    CharacterDataSet::SetInstance(std::move(set));

    // The table lists its effects in another order than the overrides, so matching by position
    // would put the clips in the wrong place. The second scream is there to show that only one of
    // the two is replaced.
    std::vector<SoundEffect> table(3);
    table[0].type = SoundType::Jump;
    table[1].type = SoundType::PlayerScream;
    table[2].type = SoundType::PlayerScream;
    for (auto& effect : table)
        effect.clips = {clip("stock")};

    CharacterDataSet::ApplyOverrides(table); // character 0 has no voice of its own
    for (const auto& effect : table)
        EXPECT_EQ(effect.clips[0]->name(), "stock");

    GameData::SetCharacter(1);
    CharacterDataSet::ApplyOverrides(table);
    // An override replaces the whole clip list instead of adding to it: the one stock clip is gone
    // and the character's two are there.
    ASSERT_EQ(table[1].clips.size(), 2u);
    EXPECT_EQ(table[1].clips[1]->name(), "scream.b");
    EXPECT_EQ(table[2].clips[0]->name(), "stock") << "only the first effect of a type";
    EXPECT_EQ(table[0].clips[0]->name(), "hop");
}

} // namespace
