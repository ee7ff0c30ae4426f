#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "core/GameData.h"
#include "core/Layers.h"
#include "engine/base/Clock.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RawImage.h"
#include "flow/FrontEnd.h"
#include "flow/InterstitialPacing.h"
#include "online/DeepLinks.h"
#include "screens/BoardScreen.h"
#include "screens/CostumeScreen.h"
#include "screens/InsufficientFundsDialog.h"
#include "screens/PackScreen.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "shop/Costume.h"
#include "shop/ItemPreviewObject.h"
#include "shop/ItemPreviewRack.h"
#include "shop/ItemPreviewSystem.h"
#include "shop/PurchasePacks.h"
#include "shop/StoreManager.h"
#include "ui/ScreenManagerMain.h"
#include "world/CoinBlinger.h"

namespace korvan {
namespace {

// The pickers' racks of 3D previews, the pack links and the coin video's
// fly-in, in a whole game process.
class ItemRackSessionTest : public GameProcessFixture {
protected:
    void SetUp() override
    {
        StartSession(4343);
        ASSERT_TRUE(StepUntil([] { return engine::SceneManager::ActiveScene().name() == "Home"; }, 60 * 10, false));
        StepUntil([] { return false; }, 40, false);
        engine::GameObject* frontEnd = engine::GameObject::Find("FrontEnd");
        ASSERT_TRUE(frontEnd);
        screens = frontEnd->GetComponent<FrontEnd>()->screens->transform();
    }
    void TearDown() override { EndSession(); }

    bool Shown(const char* path) const
    {
        const engine::Transform* t = screens->Find(path);
        return t && t->gameObject()->activeInHierarchy();
    }
    void Wait(int frames) { StepUntil([] { return false; }, frames, false); }

    engine::Transform* screens = nullptr;
};

// The spawned positions of a row, in order.
std::vector<int32_t> Spawned(const ItemPreviewRack::PartFrame& frame)
{
    std::vector<int32_t> out;
    for (const auto& [k, preview] : frame.items)
        out.push_back(k);
    return out;
}

// A rack of one row of costume heads over a set of `length` items, at rest
// on `position`: the previews it spawned come from the preview system's pool.
TEST_F(ItemRackSessionTest, RowsSpawnAboutHalfTheVisibleWidthEachSideOfTheirPosition)
{
    ASSERT_TRUE(ItemPreviewSystem::Ensure());
    struct Case {
        int32_t length;
        float position;
        std::vector<int32_t> spawned;
    };
    // Width 4 over spacing 1: h = round-to-even(2.5) = 2, two below and one above.
    const Case cases[] = {{6, 0.0f, {0, 1}}, {6, 3.0f, {1, 2, 3, 4}}, {6, 5.0f, {3, 4, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ItemPreviewRack* rack = ItemPreviewRack::Create("TestRack", {0, -9000, 0}, 1, {64, 64});
        rack->itemDisplayWidth = 4.0f;
        rack->itemSpacing = 1.0f;
        EXPECT_EQ(rack->itemShowHalfCount(), 2);
        int32_t length = c.length;
        bool owned = true;
        rack->Initialize([&](int) { return c.position; }, [&](int, int32_t k) { return k < length ? 0 : -1; },
                         [&](int, int32_t) { return owned; }, {"Head"});
        rack->UpdateState({length});
        rack->Step(1.0f / 60);
        EXPECT_EQ(Spawned(rack->frames[0]), c.spawned);
        for (const auto& [k, preview] : rack->frames[0].items) {
            EXPECT_EQ(preview->gameObject()->name(), "Head") << "a copy of the pool's template";
            EXPECT_NEAR(preview->transform()->localPosition().x, -static_cast<float>(k), 1e-4f);
            EXPECT_EQ(preview->gameObject()->layer(), Layers::PREVIEW_OWNED);
        }
        // The set shrinks: previews beyond it are hidden, not destroyed; it
        // grows again: they are dressed and shown, and lit as locked now.
        const size_t before = rack->frames[0].items.size();
        length = static_cast<int32_t>(c.position);
        owned = false;
        rack->UpdateState({length});
        EXPECT_EQ(rack->frames[0].items.size(), before);
        for (const auto& [k, preview] : rack->frames[0].items)
            EXPECT_EQ(preview->gameObject()->activeSelf(), k < length) << k;
        length = c.length;
        rack->UpdateState({length});
        for (const auto& [k, preview] : rack->frames[0].items) {
            EXPECT_TRUE(preview->gameObject()->activeSelf()) << k;
            EXPECT_EQ(preview->gameObject()->layer(), Layers::PREVIEW_LOCKED) << k;
        }
        rack->Detach();
        engine::Object::Destroy(rack->gameObject());
        Wait(1);
    }
}

// A row put at a position stays there while nothing drags it, and moves
// smoothly toward a new one: item k stands centred when the row is at k.
TEST_F(ItemRackSessionTest, ARowSnapsToItsPositionAndGlidesToTheNext)
{
    ASSERT_TRUE(ItemPreviewSystem::Ensure());
    ItemPreviewRack* rack = ItemPreviewRack::Create("TestRack", {0, -9000, 0}, 1, {64, 64});
    rack->itemDisplayWidth = 4.0f;
    float position = 3.0f;
    rack->Initialize([&](int) { return position; }, [](int, int32_t k) { return k < 8 ? 0 : -1; },
                     [](int, int32_t) { return true; }, {"Deck"});
    rack->UpdateState({8});
    rack->SetFramePosition(0, 3);
    for (int i = 0; i < 30; ++i)
        rack->Step(1.0f / 60);
    EXPECT_FLOAT_EQ(rack->frames[0].position(), 3.0f * rack->itemSpacing);
    ASSERT_TRUE(rack->frames[0].items.contains(3));
    const float centre = rack->frames[0].items.at(3)->transform()->position().x;
    EXPECT_NEAR(centre, rack->transform()->position().x, 1e-3f) << "item 3 in the middle";
    EXPECT_NEAR(rack->frames[0].items.at(3)->transform()->localScale().x, rack->adjacentItemScaleCurve.Evaluate(0.0f),
                1e-4f);
    EXPECT_LT(rack->frames[0].items.at(4)->transform()->localScale().x,
              rack->frames[0].items.at(3)->transform()->localScale().x) << "neighbours smaller";
    position = 4.0f;
    rack->Step(1.0f / 60);
    const float moving = rack->frames[0].position();
    EXPECT_GT(moving, 3.0f * rack->itemSpacing);
    EXPECT_LT(moving, 4.0f * rack->itemSpacing) << "smoothed, not snapped";
    for (int i = 0; i < 120; ++i)
        rack->Step(1.0f / 60);
    EXPECT_NEAR(rack->frames[0].position(), 4.0f * rack->itemSpacing, 1e-3f);
    EXPECT_TRUE(rack->frames[0].items.contains(5)) << "spawned as the row came to 4";
    rack->Detach();
    engine::Object::Destroy(rack->gameObject());
}

// The costume picker's rack is drawn off-screen into its picture: owned
// items in their light, and a locked one darker; a drag on a carousel
// moves its row and, past a step, steps the carousel.
TEST_F(ItemRackSessionTest, TheCostumeRackFollowsADragAndLightsLockedItemsDarker)
{
    constexpr int W = 720, H = 1280;
    engine::Window* window = OffscreenWindow(W, H);
    if (!window)
        GTEST_SKIP() << "no GL context";
    DrawInto(*window, W, H);
    GameData::SetCharacter(0);
    for (int part = 0; part < 4; ++part)
        GameData::SetCostumeForPart(GameData::DEFAULT_COSTUME_ZUDA, part);
    ScreenManagerMain::instance->Open(ScreenManagerMain::Screen::Me, 0);
    Wait(3);
    auto* costumes = screens->Find("Me/Costumes")->gameObject()->GetComponent<CostumeScreen>();
    ASSERT_TRUE(costumes);
    ItemPreviewRack* rack = costumes->selectionRack;
    ASSERT_TRUE(rack) << "the rack is made where something draws";
    auto* picture = screens->Find("Me/Costumes/Selection/Rack")->gameObject()->GetComponent<engine::RawImage>();
    ASSERT_TRUE(picture && picture->liveTexture() == rack->texture) << "the picker shows the rack's picture";
    ASSERT_EQ(rack->frames.size(), 4u);
    const int32_t start = costumes->controls[0].index;
    EXPECT_TRUE(rack->frames[0].items.contains(start));

    auto& gl = window->glRenderer();
    // The mean brightness of the middle of row 0 (the head row) in the rack's picture.
    int dumps = 0;
    auto middle = [&] {
        auto read = gl.Read(rack->texture.get());
        // KORVAN_TEST_DUMP_PREVIEW=<prefix> writes the rack's pictures for a look.
        if (const char* prefix = std::getenv("KORVAN_TEST_DUMP_PREVIEW"); prefix && read)
            engine::Screenshot::Write(*read, std::string(prefix) + "rack" + std::to_string(dumps++) + ".png");
        EXPECT_TRUE(read && read->valid());
        if (!read || !read->valid())
            return std::pair<double, int>{0.0, 0};
        const int w = read->width(), h = read->height();
        const int cy = h - 1 - h / 8; // row 0 of 4, rows from the top
        double sum = 0;
        int covered = 0;
        for (int y = cy - h / 20; y <= cy + h / 20; y += 2)
            for (int x = w / 2 - w / 10; x <= w / 2 + w / 10; x += 2) {
                const engine::Color32 c = read->GetPixel(x, y);
                if (c.a > 0) {
                    sum += (c.r + c.g + c.b) / 3.0;
                    ++covered;
                }
            }
        return std::pair<double, int>{covered ? sum / covered : 0.0, covered};
    };
    const auto owned = middle();
    EXPECT_GT(owned.second, 20) << "the head preview covers the middle of its row";
    // The same preview lit as locked.
    auto unlocked = rack->onUnlockedRequest;
    rack->onUnlockedRequest = [](int, int32_t) { return false; };
    rack->UpdateItemLockedState(0, start);
    Wait(1);
    const auto locked = middle();
    EXPECT_GT(locked.second, 20);
    EXPECT_LT(locked.first, owned.first * 0.7) << "locked items stand in a dim light";
    rack->onUnlockedRequest = unlocked;
    rack->UpdateItemLockedState(0, start);
    // Between rows (the picture's transparent backdrop) the panel shows through.
    {
        auto read = gl.Read(rack->texture.get());
        ASSERT_TRUE(read && read->valid());
        EXPECT_EQ(read->GetPixel(2, 2).a, 0);
    }

    // A drag held to the left moves the head row toward the next item,
    // and the carousel has not stepped yet.
    DragElement(*screens, "Me/Costumes/Selection/Controls/Head", {-20.0f, 0.0f}, 8, false);
    EXPECT_EQ(costumes->controls[0].index, start);
    EXPECT_GT(costumes->controls[0].progression(), static_cast<float>(start));
    EXPECT_GT(rack->frames[0].position(), static_cast<float>(start) * rack->itemSpacing) << "the row follows";
    ReleaseDrag();
    Wait(150);
    EXPECT_EQ(costumes->controls[0].index, start) << "short of a step: it settles back";
    EXPECT_NEAR(rack->frames[0].position(), static_cast<float>(start) * rack->itemSpacing, 0.05f);
    // A longer one steps it, and the row settles on the next item.
    DragElement(*screens, "Me/Costumes/Selection/Controls/Head", {-160.0f, 0.0f}, 10);
    Wait(150);
    const int32_t now = costumes->controls[0].index;
    EXPECT_GT(now, start);
    EXPECT_NEAR(rack->frames[0].position(), static_cast<float>(now) * rack->itemSpacing, 0.05f);
    EXPECT_TRUE(rack->frames[0].items.contains(now));

    // The mixed selection's missing parts glow on the preview, the owned
    // ones stand in the shadow layer.
    if (!costumes->IsSelectionAvaliable()) {
        ASSERT_TRUE(costumes->doll());
        auto* costume = costumes->doll()->GetComponent<Costume>();
        ASSERT_TRUE(costume);
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(costume->partRenderers[static_cast<size_t>(p)]->gameObject()->layer(),
                      costumes->IsPartAvaliable(p) ? Layers::SHADOW : Layers::SELECTION_HIGHLIGHT) << p;
    }
    auto frame = CaptureFrame(*window);
    if (const char* prefix = std::getenv("KORVAN_TEST_DUMP_PREVIEW"); prefix && frame)
        engine::Screenshot::Write(*frame, std::string(prefix) + "costumes.png");
    ScreenManagerMain::instance->Open(ScreenManagerMain::Screen::Home, 1);
}

// A deck with truck offsets 0.4 and 0.3 is shifted by -0.05 along the board
// and scaled for a span of 0.7; short boards show at the full scale.
TEST(BoardPreviewScale, LongBoardsShrinkAndTheSpanIsCentred)
{
    BoardScreen screen;
    EXPECT_NEAR(BoardScreen::PreviewShift(0.4f, 0.3f), -0.05f, 1e-6f);
    const float t = screen.averageBoardLength / 0.7f;
    EXPECT_NEAR(screen.PreviewScale(0.4f, 0.3f), screen.boardScaleMin + (screen.boardScaleMax - screen.boardScaleMin) * t,
                1e-6f);
    EXPECT_FLOAT_EQ(screen.PreviewScale(0.1f, 0.1f), screen.boardScaleMax) << "t clamps at 1";
    EXPECT_LT(screen.PreviewScale(0.5f, 0.5f), screen.PreviewScale(0.3f, 0.3f));
}

// "<scheme>://pack/<id>" opens the pack screen on a pack offered now; a
// pack outside its window, or an unknown one, opens nothing.
TEST_F(ItemRackSessionTest, APackLinkOpensThePackScreen)
{
    auto valid = PurchasePacks::GetAllValidPacks();
    ASSERT_FALSE(valid.empty());
    const std::string link = std::string("wobbokorvan://pack/") + valid.front()->productID;
    ASSERT_TRUE(DeepLinks::Dispatch(link));
    Wait(3);
    ASSERT_TRUE(Shown("PackScreen"));
    auto* pack = screens->Find("PackScreen")->gameObject()->GetComponent<PackScreen>();
    ASSERT_TRUE(pack && pack->currentPack);
    EXPECT_EQ(pack->currentPack->productID, valid.front()->productID);
    ScreenManagerMain::instance->Open(ScreenManagerMain::Screen::Home, 1);
    Wait(2);

    auto expired = std::make_shared<PurchasePacks::Pack>();
    expired->productID = "kv.pack.linkexpired";
    expired->productIDs = {"m.chef"};
    const auto now = engine::Clock::UtcNow();
    expired->SetValidPeriod(now - std::chrono::hours(48), now - std::chrono::hours(24));
    PurchasePacks::AddPack(expired);
    for (const char* id : {"kv.pack.linkexpired", "kv.pack.nosuch"}) {
        EXPECT_FALSE(PackScreen::HandlePackLink(id)) << id;
        Wait(2);
        EXPECT_FALSE(Shown("PackScreen")) << id;
    }
    PurchasePacks::RemovePack(expired);
}

// The coin video of the not-enough-coins popup flies its coins in from the
// offer and holds back the next interstitial.
TEST_F(ItemRackSessionTest, TheCoinVideoFliesItsCoinsInAndDelaysTheNextInterstitial)
{
    ASSERT_TRUE(CoinBlinger::instance) << "the front end has its fly-in";
    InterstitialPacing::delayInterstitial = false;
    const int32_t coins = GameData::GetTotalCoinCount();
    InsufficientFundsDialog::OnReward("Coins", 150);
    EXPECT_EQ(GameData::GetTotalCoinCount(), coins + InsufficientFundsDialog::VIDEO_COINS);
    EXPECT_FALSE(CoinBlinger::instance->activeBlings.empty()) << "the coins fly";
    EXPECT_EQ(CoinBlinger::instance->activeBlings.begin()->second.value, InsufficientFundsDialog::VIDEO_COINS);
    EXPECT_TRUE(InterstitialPacing::delayInterstitial);
    InterstitialPacing::delayInterstitial = false;
    InsufficientFundsDialog::OnReward("NoReward", 0);
    EXPECT_FALSE(InterstitialPacing::delayInterstitial) << "nothing paid, nothing held back";
}

} // namespace
} // namespace korvan
