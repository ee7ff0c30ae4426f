/*
 * These tests play the shop, costume, board and boost screens by clicking elements by path and
 * then compare three things: what the screens show, what GameData holds and what the screens'
 * components report. The fixture starts a fresh session for each test, waits for the home scene
 * and the store, and keeps the root transform that the paths are resolved against. Work that spans
 * frames is awaited by stepping the game with a frame limit, so a stalled purchase fails instead
 * of hanging. Coin balances are emptied or topped up before a purchase so that the price can be
 * checked exactly. The last two tests cover item previews, first the camera fit as plain
 * arithmetic and then the rendered pixels.
 */
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <chrono>
#include <array>
#include <cstdlib>
#include <string>

#include "core/GameData.h"
#include "core/SessionTally.h"
#include "engine/base/Clock.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "flow/FrontEnd.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Texture.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Window.h"
#include "engine/scene/UICanvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "screens/BoardScreen.h"
#include "screens/BoostScreen.h"
#include "screens/CostumeScreen.h"
#include "screens/InsufficientFundsDialog.h"
#include "screens/PackScreen.h"
#include "screens/SelectionScreen.h"
#include "ui/DragInputZone.h"
#include "ui/ObjectSpacer.h"
#include "shop/CostumeDataSet.h"
#include "shop/DeckDataSet.h"
#include "shop/ItemPreviewSystem.h"
#include "shop/PurchasePacks.h"
#include "shop/StoreManager.h"
#include "ui/ScreenManagerMain.h"
#include "world/PowerupDataSet.h"

namespace korvan {
namespace {

// The shop and item screens of the front end, clicked through as a player
// does, over the local store.
class ShopSessionTest : public GameProcessFixture {
protected:
    // The order matters: the scene has to be active before its FrontEnd can be found, and the
    // paths work only once the screens root is stored. The store comes last, since it may need
    // some frames more to initialise. The fatal asserts end the set-up at the first stage that
    // does not arrive.
    void SetUp() override
    {
        StartSession(4242);
        ASSERT_TRUE(StepUntil([] { return engine::SceneManager::ActiveScene().name() == "Home"; }, 60 * 10, false));
        // The condition is never true, so this runs the full 40 frames, and its false result is
        // ignored on purpose.
        StepUntil([] { return false; }, 40, false); // past the front end's input grace
        engine::GameObject* frontEnd = engine::GameObject::Find("FrontEnd");
        ASSERT_TRUE(frontEnd);
        screens = frontEnd->GetComponent<FrontEnd>()->screens->transform();
        ASSERT_TRUE(StepUntil([] { return StoreManager::instance && StoreManager::instance->isInitalised(); }, 30,
                              false));
    }
    void TearDown() override { EndSession(); }

    void Click(const char* path) { ClickElement(*screens, path); }
    // A path that does not resolve counts as not shown, just like an inactive element or one under
    // an inactive parent. A negative check therefore passes for a row that was never built as well
    // as for a hidden one.
    bool Shown(const char* path) const
    {
        const engine::Transform* t = screens->Find(path);
        return t && t->gameObject()->activeInHierarchy();
    }
    // Gives an empty string when the element or its Text is missing, so comparing with an expected
    // wording also proves that the element exists. It does not look at whether the element is
    // active.
    std::string TextAt(const char* path) const
    {
        const engine::Transform* t = screens->Find(path);
        const auto* text = t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
        return text ? text->text() : std::string();
    }
    // Steps exactly this many frames, for effects that have no condition to poll.
    void Wait(int frames) { StepUntil([] { return false; }, frames, false); }

    // Not owned: it points into the running session's scene and is looked up again by each SetUp.
    engine::Transform* screens = nullptr;
};

TEST_F(ShopSessionTest, TheShopSellsThroughTheStoreAndOffersOnlyPacksInTheirWindow)
{
    // A pack whose window closed yesterday is registered but not offered.
    auto expired = std::make_shared<PurchasePacks::Pack>();
    expired->productID = "kv.pack.expired";
    expired->productIDs = {"m.chef"};
    const auto now = engine::Clock::UtcNow();
    // The window runs from 48 to 24 hours ago, so it is over whatever the time of day.
    expired->SetValidPeriod(now - std::chrono::hours(48), now - std::chrono::hours(24));
    PurchasePacks::AddPack(expired);
    StoreManager::RegisterNonConsumable(expired->productID);
    // Read before the click, because the check below is on the increase by one and not on a total.
    const long shopsBefore = SessionTally::Count("screens.Shop");

    Click("Home/Front/Tabs/Shop");
    ASSERT_TRUE(StepUntil([&] { return Shown("Shop/Scroll View/Viewport/Content/Item0"); }, 30, false));
    EXPECT_EQ(SessionTally::Count("screens.Shop"), shopsBefore + 1);
    EXPECT_FALSE(Shown("Shop/Scroll View/Loading"));
    EXPECT_EQ(TextAt("Shop/Scroll View/Viewport/Content/Item0/Buy/BG/Text").empty(), false) << "priced";
    // The valid packs follow the items; the expired one has no row.
    int packRows = 0;
    for (const char* p : {"Shop/Scroll View/Viewport/Content/Pack0", "Shop/Scroll View/Viewport/Content/Pack1",
                          "Shop/Scroll View/Viewport/Content/Pack2"})
        packRows += Shown(p);
    // Three rows are probed, so the counts can agree only while at most three packs are valid.
    EXPECT_EQ(packRows, static_cast<int>(PurchasePacks::GetAllValidPacks().size()));
    for (const auto& p : PurchasePacks::GetAllValidPacks())
        EXPECT_NE(p->productID, "kv.pack.expired");

    const int32_t coinsBefore = GameData::current->coinsPurchased;
    Click("Shop/Scroll View/Viewport/Content/Item0/Buy");
    Wait(5);
    EXPECT_EQ(GameData::current->coinsPurchased, coinsBefore + 1000) << "the first coin pack";
    EXPECT_EQ(TextAt("Shop/TransactionStatus/Text"), "Thank you!");

    // A doubler once owned leaves the list (further down: the list scrolls).
    auto* list = screens->Find("Shop/Scroll View")->gameObject()->GetComponent<engine::ScrollRect>();
    ASSERT_TRUE(list);
    // Zero is the bottom end of the list. The frames after it let the scrolled rows take their
    // places before one is clicked.
    list->SetVerticalNormalizedPosition(0.0f);
    Wait(2);
    Click("Shop/Scroll View/Viewport/Content/Item7/Buy");
    Wait(5);
    EXPECT_TRUE(GameData::HasCoinDoubler());
    EXPECT_FALSE(Shown("Shop/Scroll View/Viewport/Content/Item7"));

    // A pack row opens the pack screen; buying the pack owns its items.
    Click("Shop/Scroll View/Viewport/Content/Pack0/Buy");
    ASSERT_TRUE(StepUntil([&] { return Shown("PackScreen/Buy"); }, 30, false)) << "priced, not owned";
    auto* pack = screens->Find("PackScreen")->gameObject()->GetComponent<PackScreen>();
    // Both pointers are used further down, so a missing one has to end the test here.
    ASSERT_TRUE(pack && pack->currentPack);
    EXPECT_TRUE(Shown("PackScreen/Tiles/Tile0"));
    Click("PackScreen/Buy");
    Wait(5);
    for (const auto& item : pack->packContents)
        EXPECT_TRUE(item.IsUnlocked()) << item.ID;
    EXPECT_EQ(TextAt("PackScreen/TransactionStatus/Text"), "Thank you!");
    EXPECT_FALSE(Shown("PackScreen/Buy"));
    Click("PackScreen/Back");
    // Opened by the pack pointer the screen still holds, not through its row. The pack is now
    // fully owned, which replaces the thanks with the other message and leaves no buy button.
    PackScreen::LoadAndShow(pack->currentPack);
    Wait(2);
    EXPECT_EQ(TextAt("PackScreen/TransactionStatus/Text"), "You already own everything in this pack.");
    EXPECT_FALSE(Shown("PackScreen/Buy")) << "whatever its price";
    Click("PackScreen/Back");
    EXPECT_TRUE(Shown("Home/Front"));
    // Packs are added through a static call and not through this fixture, so the test takes its
    // own one out again.
    PurchasePacks::RemovePack(expired);
}

TEST_F(ShopSessionTest, CostumesCostCoinsAndShortCoinsLeadToTheShopAndBack)
{
    Click("Home/Front/Tabs/Me");
    Click("Me/Tabs/Costumes");
    ASSERT_TRUE(Shown("Me/Costumes/Selection/Controls/Head"));
    auto* costumes = screens->Find("Me/Costumes")->gameObject()->GetComponent<CostumeScreen>();
    ASSERT_TRUE(costumes);
    // Step every part to the first costume the player does not own.
    int steps = 0;
    // The limit of 40 clicks keeps this from looping forever when every costume is owned; the
    // assert after it tells the two endings apart.
    while (costumes->IsSelectionAvaliable() && steps++ < 40)
        Click("Me/Costumes/Selection/NextSet");
    ASSERT_FALSE(costumes->IsSelectionAvaliable());
    EXPECT_TRUE(Shown("Me/Costumes/Selection/Controls/Head/Locked"));
    const int32_t cost = costumes->GetSelectionCost();
    // NextSet moves all four parts together, so once the set is not owned each part adds its
    // price.
    EXPECT_EQ(cost, 4 * CostumeScreen::PART_COST);
    EXPECT_EQ(TextAt("Me/Costumes/Preview/Options/CoinBuy/BG/Text"), std::to_string(cost));

    // Short of coins: the popup, its shop, and Back returns here.
    GameData::SpendCoinsOnProduct(GameData::GetTotalCoinCount());
    Click("Me/Costumes/Preview/Options/CoinBuy");
    ASSERT_TRUE(Shown("InsufficientFunds/Popup"));
    Click("InsufficientFunds/Popup/Dialog/Offers/Shop");
    ASSERT_TRUE(Shown("Shop"));
    Click("Shop/Header/Back");
    ASSERT_TRUE(Shown("Me/Costumes")) << "back where the player was";
    EXPECT_FALSE(costumes->IsSelectionAvaliable()) << "on the same selection";

    // A coin video reporting 150 coins gives 100; nothing for another reward.
    InsufficientFundsDialog::OnReward("Coins", 150);
    // Starting from 0, the total equals the reward itself: 150 reported, 100 given. The second
    // call must leave it at 100.
    EXPECT_EQ(GameData::GetTotalCoinCount(), InsufficientFundsDialog::VIDEO_COINS);
    InsufficientFundsDialog::OnReward("Keys", 5);
    EXPECT_EQ(GameData::GetTotalCoinCount(), InsufficientFundsDialog::VIDEO_COINS);

    // With exactly the price the purchase goes through after its wait.
    GameData::AddCoinsByAd(cost - InsufficientFundsDialog::VIDEO_COINS);
    const int32_t spentBefore = GameData::current->coinsSpentProducts;
    // Taken before the click as the costume expected on all four parts; one control is enough,
    // since the set was stepped as a whole.
    const int32_t costume = costumes->controls[0].currentItem();
    Click("Me/Costumes/Preview/Options/CoinBuy");
    // The purchase finishes some frames after the click, so ownership is polled for up to 300
    // frames before the coins are compared.
    EXPECT_TRUE(StepUntil([&] { return costumes->IsSelectionAvaliable(); }, 60 * 5, false));
    EXPECT_EQ(GameData::current->coinsSpentProducts - spentBefore, cost);
    EXPECT_EQ(GameData::GetTotalCoinCount(), 0);
    for (int part = 0; part < 4; ++part)
        EXPECT_EQ(GameData::GetCostumeForPart(GameData::GetCharacter(), part), costume) << "equipped";
    EXPECT_TRUE(Shown("Me/Costumes/Selection/Controls/Head/New"));
    EXPECT_FALSE(Shown("Me/Costumes/Selection/Controls/Head/Locked"));
    EXPECT_EQ(TextAt("Me/Costumes/PurchaseFeedback/Text"), "Thank you!");
    Click("Me/Back");
}

// Board parts cost 300 coins each not owned, a special board 1500.
TEST_F(ShopSessionTest, ACarouselStepsByADragAlongItsRowAndByTapsOnItsThirds)
{
    Click("Home/Front/Tabs/Me");
    Click("Me/Tabs/Costumes");
    ASSERT_TRUE(Shown("Me/Costumes/Selection/Controls/Torso"));
    auto* costumes = screens->Find("Me/Costumes")->gameObject()->GetComponent<CostumeScreen>();
    ASSERT_TRUE(costumes && costumes->controls.size() > 1);
    // A reference into the screen's own list, so the index and label read below are the live ones.
    SelectionScreen::SelectionPart& torso = costumes->controls[1];
    ASSERT_TRUE(torso.input) << "the row carries its drag zone";
    // The rows' spacing tool is for editing only.
    auto* spacer = screens->Find("Me/Costumes/Selection/Controls")->gameObject()->GetComponent<ObjectSpacer>();
    ASSERT_TRUE(spacer);
    EXPECT_FALSE(spacer->enabled());
    // The test visits indices 0, 1, 2 and then 1 again, which takes three items.
    ASSERT_GE(torso.set.size(), 3u);
    // Setting the index alone does not go through a click, so UpdateState is called to bring the
    // label in line before its text is kept.
    torso.index = 0;
    costumes->UpdateState();
    const std::string first = torso.label->text();
    const engine::Transform* row = screens->Find("Me/Costumes/Selection/Controls/Torso");
    const glm::vec2 centre = CentreOf(*row);

    // A mouse drag leftwards over the name (a button) moves the row: the
    // name follows the pointer, then the next item comes in from the right.
    uint64_t at = input().frame();
    input().AtFrame(at + 1).MouseMove(centre).AtFrame(at + 2).MouseDown(0);
    // Five moves of 12 pixels reach 60 by the seventh frame, and the eight frames waited cover
    // them all. The button stays down.
    for (int i = 1; i <= 5; ++i)
        input().AtFrame(at + 2 + i).MouseMove(centre - glm::vec2(12.0f * i, 0.0f));
    Wait(8);
    EXPECT_EQ(torso.index, 0) << "60 pixels do not step yet";
    EXPECT_LT(torso.label->gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition().x, -40.0f);
    // Continues the same press from a new base frame: 70, 80, 90 and 100 pixels, then 101, and the
    // release a frame later. The step therefore has to come between 60 and 101 pixels of travel.
    at = input().frame();
    for (int i = 1; i <= 4; ++i)
        input().AtFrame(at + i).MouseMove(centre - glm::vec2(60.0f + 10.0f * i, 0.0f));
    input().AtFrame(at + 5).MouseMove(centre - glm::vec2(101.0f, 0.0f)).AtFrame(at + 6).MouseUp(0);
    // Leaves time after the release for the row to come to rest, which the last check of the drag
    // needs.
    Wait(60);
    EXPECT_EQ(torso.index, 1) << "one step past half a step's travel";
    EXPECT_NE(torso.label->text(), first);
    EXPECT_TRUE(costumes->gameObject()->activeInHierarchy()) << "the drag clicked nothing on the way";
    EXPECT_NEAR(torso.input->value, 0.0f, 1.0f) << "released, the row settles";

    // Taps on the row's outer thirds (beside the step buttons) step back
    // and forward.
    const auto corners = row->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
    // Corners 0 and 2 are diagonally opposite, so their x values give the row's left and right
    // edges.
    const float third = (corners[2].x - corners[0].x) / 3.0f;
    // Reads the frame anew on each call, then moves, presses and releases on three successive
    // frames. Waiting six lets the tap be handled before the index is checked.
    auto tap = [&](float x) {
        const uint64_t t = input().frame();
        input().AtFrame(t + 1).MouseMove({x, centre.y}).AtFrame(t + 2).MouseDown(0).AtFrame(t + 3).MouseUp(0);
        Wait(6);
    };
    // This point lies 14 pixels inside the right third, next to its inner border; the second tap
    // mirrors it on the left.
    tap(corners[2].x - third + 14.0f);
    EXPECT_EQ(torso.index, 2);
    tap(corners[0].x + third - 14.0f);
    EXPECT_EQ(torso.index, 1);
}

TEST_F(ShopSessionTest, BoardPartsAndSpecialBoardsCostTheirCoins)
{
    // Clears any special board, so that the screen opens on the separate parts, as asserted below.
    GameData::SetSpecialBoard(-1);
    Click("Home/Front/Tabs/Me");
    Click("Me/Tabs/Boards");
    auto* boards = screens->Find("Me/Boards")->gameObject()->GetComponent<BoardScreen>();
    ASSERT_TRUE(boards);
    ASSERT_FALSE(boards->specialMode);
    // Step trucks and graphic past what the player owns.
    for (const char* part : {"Trucks", "Graphic"})
        for (int i = 0; i < 12; ++i)
            Click((std::string("Me/Boards/Selection/Controls/") + part + "/Next").c_str());
    // Counted over all three parts, since the one not stepped may be unowned too. With two missing
    // at 300 each the price is 600, with three it is 900.
    int missing = 0;
    for (int p = 0; p < 3; ++p)
        missing += !boards->IsPartAvaliable(p);
    ASSERT_GE(missing, 2);
    const int32_t cost = boards->GetSelectionCost();
    EXPECT_EQ(cost, BoardScreen::PART_COST * missing);
    EXPECT_EQ(TextAt("Me/Boards/Preview/Options/CoinBuy/BG/Text"), std::to_string(cost));
    EXPECT_TRUE(Shown("Me/Boards/Selection/Controls/Trucks/Locked"));

    // Emptying the balance first and then adding the price leaves nothing over, so a total of 0
    // afterwards proves the exact charge.
    GameData::SpendCoinsOnProduct(GameData::GetTotalCoinCount());
    GameData::AddCoinsByAd(cost);
    // Remembered before buying, to compare with what is equipped once the purchase ends.
    const std::array<int32_t, 3> shown{boards->controls[0].currentItem(), boards->controls[1].currentItem(),
                                       boards->controls[2].currentItem()};
    Click("Me/Boards/Preview/Options/CoinBuy");
    EXPECT_TRUE(boards->isTransacting) << "the coin purchase runs";
    ASSERT_TRUE(StepUntil([&] { return boards->IsSelectionAvaliable(); }, 60 * 10, false));
    EXPECT_EQ(GameData::GetTotalCoinCount(), 0) << "exactly the price";
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(GameData::GetBoardPart(p), shown[static_cast<size_t>(p)]) << "equipped";

    // The special boards: 1500, which the player lacks now.
    Click("Me/Boards/Preview/Import");
    EXPECT_TRUE(boards->specialMode);
    // Stops at the first special board not owned, after eight clicks at most.
    for (int i = 0; i < 8 && boards->IsSelectionAvaliable(); ++i)
        Click("Me/Boards/Selection/NextSet");
    ASSERT_FALSE(boards->IsSelectionAvaliable());
    EXPECT_EQ(TextAt("Me/Boards/Preview/Options/CoinBuy/BG/Text"), "1500");
    EXPECT_TRUE(Shown("Me/Boards/Preview/BoardPowerups"));
    Click("Me/Boards/Preview/Options/CoinBuy");
    EXPECT_TRUE(Shown("InsufficientFunds/Popup"));
    Click("InsufficientFunds/Popup/Dialog/Close");
    EXPECT_FALSE(Shown("InsufficientFunds/Popup"));
    Click("Me/Back");
}

// Upgrade prices double per level; the coins are spent once per level.
TEST_F(ShopSessionTest, BoostsUpgradeAtTheirPriceTable)
{
    struct Step {
        int32_t level;
        int32_t price;
    };
    // The prices add up to 1500, the amount put in below, so the last upgrade can be paid even
    // from an empty balance.
    const Step table[] = {{1, 100}, {2, 200}, {3, 400}, {4, 800}};
    GameData::SetPowerupLevel(0, 1);
    GameData::AddCoinsByAd(1500);
    // Taken after the top-up, so coins held from before do not disturb the sums. The balance then
    // falls short of it by 100, 300, 700 and 1500.
    const int32_t coins = GameData::GetTotalCoinCount();
    Click("Home/Front/Tabs/Me");
    Click("Me/Tabs/Boosts");
    ASSERT_TRUE(Shown("Me/Boosts/Focus/Upgrade"));
    int32_t spent = 0;
    for (const Step& s : table) {
        SCOPED_TRACE(s.level);
        EXPECT_EQ(GameData::GetPowerupLevel(0), s.level);
        EXPECT_EQ(TextAt("Me/Boosts/Focus/Upgrade/BG/Content/Text"), std::to_string(s.price));
        Click("Me/Boosts/Focus/Upgrade");
        spent += s.price;
        EXPECT_EQ(GameData::GetTotalCoinCount(), coins - spent);
    }
    EXPECT_EQ(spent, 1500) << "level 1 to 5";
    EXPECT_EQ(GameData::GetPowerupLevel(0), BoostScreen::MAX_LEVEL);
    EXPECT_FALSE(Shown("Me/Boosts/Focus/Upgrade"));
    EXPECT_TRUE(Shown("Me/Boosts/Focus/Maxed"));
    EXPECT_TRUE(Shown("Me/Boosts/Focus/Info/Levels/Pip5/Full"));
    Click("Me/Back");
}

// The camera is fitted by the model's height, or by its width over the
// aspect ratio when it is wider than high.
TEST(ItemPreviewFit, TallModelsFitByHeightWideOnesByWidth)
{
    // Half the height of 2 is 1, and the margin of 0.2 makes 1.2. Seen from a distance of 4 that
    // is 2 · atan(0.3), about 33.4 degrees; the factor 57.29578 turns radians into degrees.
    const float tall = ItemPreviewSystem::FitFieldOfView({1.0f, 2.0f, 1.0f}, 1.0f, 4.0f, 0.2f);
    EXPECT_NEAR(tall, 2.0f * std::atan(1.2f / 4.0f) * 57.29578f, 1e-3f);
    const float wide = ItemPreviewSystem::FitFieldOfView({3.0f, 1.0f, 1.0f}, 1.5f, 4.0f, 0.2f);
    EXPECT_NEAR(wide, 2.0f * std::atan(1.2f / 4.0f) * 57.29578f, 1e-3f) << "3 wide over aspect 1.5 fits as 2 high";
}

// Item previews are drawn off-screen into the preview texture and shown on
// the picker: the model fills the middle, the backdrop the corners.
TEST_F(ShopSessionTest, ThePickersShowTheItemRenderedOffScreen)
{
    constexpr int W = 320, H = 180;
    engine::Window* window = OffscreenWindow(W, H);
    if (!window)
        GTEST_SKIP() << "no GL context";
    DrawInto(*window, W, H);
    // The default costume is worn (other tests of the process dress the rider).
    GameData::SetCharacter(0);
    for (int part = 0; part < 4; ++part)
        GameData::SetCostumeForPart(GameData::DEFAULT_COSTUME_ZUDA, part);
    const DeckDataSet* decks = DeckDataSet::instance();
    ASSERT_TRUE(decks);
    auto picture = ItemPreviewSystem::Ensure()->RenderSprite(0, "Deck");
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, ItemPreviewSystem::ITEM_TEX_SIZE);
    // Pixels lie row after row with four bytes each, so (x, y) starts at byte (y · width + x) · 4.
    // Alpha is left out of the comparison.
    auto at = [&](int x, int y) {
        const uint8_t* p = &picture->rgba[(static_cast<size_t>(y) * picture->width + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // KORVAN_TEST_DUMP_PREVIEW=<prefix> writes the pictures for a look.
    auto dump = [](const engine::UITexture& p, const char* name) {
        const char* prefix = std::getenv("KORVAN_TEST_DUMP_PREVIEW");
        if (!prefix)
            return;
        engine::Texture t(p.width, p.height);
        std::vector<engine::Color32> px;
        // Goes from the last row to the first, because the picture is stored top row first while
        // the texture takes its rows from the bottom. Alpha is written as opaque.
        for (int y = p.height - 1; y >= 0; --y)
            for (int x = 0; x < p.width; ++x) {
                const uint8_t* c = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
                px.push_back({c[0], c[1], c[2], 255});
            }
        t.SetPixels(std::move(px));
        engine::Screenshot::Write(t, std::string(prefix) + name + ".png");
    };
    dump(*picture, "deck");
    const auto backdrop = at(4, 4);
    EXPECT_NEAR(backdrop[0], 36, 3) << "the preview camera's backdrop in the corner";
    EXPECT_NEAR(backdrop[1], 48, 3);
    // Samples a 10 by 10 grid around (256, 256) and counts the points that differ from the corner
    // colour, so more than half of them must show the model.
    int model = 0;
    for (int y = 236; y < 276; y += 4)
        for (int x = 236; x < 276; x += 4)
            model += at(x, y) != backdrop;
    EXPECT_GT(model, 50) << "the deck covers the middle";

    // The board picker shows its selection drawn live into the preview
    // texture; so does the costume picker, the dressed rider.
    ScreenManagerMain::instance->Open(ScreenManagerMain::Screen::Me, 1);
    Wait(2);
    ItemPreviewSystem* system = ItemPreviewSystem::instance;
    auto* render = screens->Find("Me/Boards/Preview/Render")->gameObject()->GetComponent<engine::RawImage>();
    ASSERT_TRUE(render && render->liveTexture());
    // Comparing the pointers shows that the picker uses the preview system's own texture and not a
    // copy of it.
    EXPECT_EQ(render->liveTexture(), system->rTexture);
    ScreenManagerMain::instance->Open(ScreenManagerMain::Screen::Me, 0);
    Wait(2);
    auto* rider = screens->Find("Me/Costumes/Preview/Render")->gameObject()->GetComponent<engine::RawImage>();
    ASSERT_TRUE(rider && rider->liveTexture() == system->rTexture) << "the costume picker shows the dressed rider";
    auto live = window->glRenderer().Read(system->rTexture.get());
    ASSERT_TRUE(live && live->valid());
    int shirt = 0;
    // Every second pixel of the middle region is tested, 70 rows of 56 points. The colour ranges
    // are wide to allow for shading, and over 50 of the 3920 points have to match.
    for (int y = 160; y < 300; y += 2)
        for (int x = 200; x < 312; x += 2) {
            // Texture rows run bottom-up.
            const engine::Color32 c = live->GetPixel(x, live->height() - 1 - y);
            shirt += c.r > 200 && c.g > 80 && c.g < 160 && c.b < 90;
        }
    EXPECT_GT(shirt, 50) << "the default costume's orange shirt in the middle of the picture";
    CaptureFrame(*window);
    // Leaves the item screen again, so the test ends on the home screen.
    ScreenManagerMain::instance->Open(ScreenManagerMain::Screen::Home, 1);
}

} // namespace
} // namespace korvan
