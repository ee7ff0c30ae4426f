// The front end's layout pieces as a player meets them, drawn off-screen:
// the prize wheels' rings and hubs, the pack screen's grid of tiles, the
// pickers' previews that widen with the screen and keep their picture
// square, the chest popup's prize cells that fill their band.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/trigonometric.hpp>

#include "core/GameData.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/render/Camera.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Transform.h"
#include "engine/scene/UICanvas.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "flow/FrontEnd.h"
#include "rider/Head.h"
#include "screens/CostumeScreen.h"
#include "screens/HomeModels.h"
#include "screens/PackScreen.h"
#include "shop/CharacterDataSet.h"
#include "screens/SplashScreen.h"
#include "engine/base/Clock.h"
#include "shop/PurchasePacks.h"
#include "shop/RewardChestManager.h"
#include "support/RasterCanvas.h"
#include "ui/ScreenManagerMain.h"

namespace korvan {
namespace {

constexpr int W = 1280, H = 720;

class LayoutPiecesSessionTest : public GameProcessFixture {
protected:
    void SetUp() override
    {
        StartSession(4242);
        SplashScreen::hasShown = true; // a later visit: the front page at once
        ASSERT_TRUE(StepUntil([] { return engine::SceneManager::ActiveScene().name() == "Home"; }, 60 * 10, false));
        engine::Screen::SetSize(W, H);
        StepUntil([] { return false; }, 40, false);
        engine::GameObject* frontEnd = engine::GameObject::Find("FrontEnd");
        ASSERT_TRUE(frontEnd);
        root = frontEnd->GetComponent<FrontEnd>()->screens->transform();
    }
    void TearDown() override
    {
        engine::Screen::Reset();
        EndSession();
    }

    // A few frames for the layouts, then one frame's UI drawn.
    void Draw()
    {
        StepUntil([] { return false; }, 4, false);
        engine::Engine::SetCanvas(&ui);
        StepUntil([] { return false; }, 1, false);
        engine::Engine::SetCanvas(nullptr);
        if (const char* dump = std::getenv("KORVAN_TEST_DUMP_UI")) {
            engine::Texture t(W, H);
            std::vector<engine::Color32> px;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const engine::Color c = ui.At(x, y);
                    px.push_back({static_cast<uint8_t>(c.r * 255), static_cast<uint8_t>(c.g * 255),
                                  static_cast<uint8_t>(c.b * 255), 255});
                }
            t.SetPixels(std::move(px));
            engine::Screenshot::Write(t, std::string(dump) + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
        }
    }
    static std::array<glm::vec3, 4> Corners(const engine::Transform& t)
    {
        return t.gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
    }
    static bool Near(const engine::Color& c, const engine::Color& want)
    {
        return std::fabs(c.r - want.r) < 0.06f && std::fabs(c.g - want.g) < 0.06f && std::fabs(c.b - want.b) < 0.06f;
    }
    float Scale() const { return root->gameObject()->GetComponentInParent<engine::Canvas>()->scaleFactor(); }

    engine::Transform* root = nullptr;
    testsupport::RasterCanvas ui{W, H, engine::Color(0, 0, 0, 1)};
};

TEST_F(LayoutPiecesSessionTest, APacksTilesShareTheRowAsEqualSquaresInItsMiddle)
{
    PurchasePacks::PackRef pack;
    for (const auto& p : PurchasePacks::GetAllValidPacks())
        if (!pack)
            pack = p;
    ASSERT_TRUE(pack);
    PackScreen::LoadAndShow(pack);
    StepUntil([] { return false; }, 4, false);
    engine::Transform* row = root->Find("PackScreen/Tiles");
    ASSERT_TRUE(row && row->gameObject()->activeInHierarchy());
    std::vector<std::array<glm::vec3, 4>> shown;
    for (size_t i = 0; i < row->childCount(); ++i)
        if (row->GetChild(i)->gameObject()->activeSelf())
            shown.push_back(Corners(*row->GetChild(i)));
    ASSERT_GE(shown.size(), 2u);
    const float scale = Scale();
    const auto rc = Corners(*row);
    const float side = rc[2].y - rc[0].y; // as tall as the row
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_NEAR(shown[i][2].x - shown[i][0].x, side, 1.0f);
        EXPECT_NEAR(shown[i][2].y - shown[i][0].y, side, 1.0f);
        if (i > 0)
            EXPECT_NEAR(shown[i][0].x - shown[i - 1][2].x, 16.0f * scale, 1.0f) << "the gap between tiles";
    }
    EXPECT_NEAR((shown.front()[0].x - rc[0].x) - (rc[2].x - shown.back()[2].x), 0.0f, 1.5f) << "centred in the row";
    // Drawn: a tile's shade at its corner, the screen between two tiles.
    Draw();
    const engine::Color tile = ui.At(static_cast<int>(shown[0][0].x + 3), static_cast<int>(shown[0][0].y + 3));
    const engine::Color gap = ui.At(static_cast<int>(shown[0][2].x + 8 * scale), static_cast<int>(shown[0][0].y + 3));
    EXPECT_FALSE(Near(tile, gap)) << "the gap shows what is under the tiles";
}

TEST_F(LayoutPiecesSessionTest, APickersPreviewWidensOnAWideScreenAndKeepsItsPictureSquare)
{
    ScreenManagerMain::instance->Open(ScreenManagerMain::Screen::Me, 0);
    StepUntil([] { return false; }, 4, false);
    engine::Transform* render = root->Find("Me/Costumes/Preview/Render");
    ASSERT_TRUE(render && render->gameObject()->activeInHierarchy());
    auto* image = render->gameObject()->GetComponent<engine::RawImage>();
    ASSERT_TRUE(image);
    // A square test picture: clear all over but for an opaque white square
    // of half its side in the middle (the off-screen canvas draws the
    // picture's coverage).
    auto picture = std::make_shared<engine::UITexture>();
    picture->width = picture->height = 64;
    picture->filtered = false;
    picture->rgba.resize(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
            uint8_t* p = &picture->rgba[static_cast<size_t>(y * 64 + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = inside ? 255 : 0;
        }
    image->SetImage(picture);
    image->SetColor(engine::Color::White());
    Draw();
    const auto c = Corners(*render);
    const float w = c[2].x - c[0].x, h = c[2].y - c[0].y;
    // 16:9 is 0.444 of the way from 4:3 to 7:3: 1 + 0.444 × 0.4 as wide as tall.
    EXPECT_NEAR(w / h, 1.0f + (16.0f / 9.0f - 4.0f / 3.0f) * 0.4f, 0.01f);
    // The light square is drawn square, centred, half the height on a side.
    const int midY = static_cast<int>((c[0].y + c[2].y) / 2), midX = static_cast<int>((c[0].x + c[2].x) / 2);
    int across = 0, down = 0, left = W, right = 0;
    for (int x = static_cast<int>(c[0].x) + 1; x < static_cast<int>(c[2].x) - 1; ++x)
        if (ui.At(x, midY).r > 0.8f) {
            ++across;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    for (int y = static_cast<int>(c[0].y) + 1; y < static_cast<int>(c[2].y) - 1; ++y)
        down += ui.At(midX, y).r > 0.8f;
    EXPECT_NEAR(down, h / 2, 3.0f);
    EXPECT_NEAR(across, down, 3.0f) << "not stretched across the wider preview";
    EXPECT_NEAR((left + right) / 2.0f, (c[0].x + c[2].x) / 2, 2.0f);
}

TEST_F(LayoutPiecesSessionTest, AChestsPrizeCellsFillTheirBandSideBySideInLandscapeAndStackedInPortrait)
{
    ClickElement(*root, "Home/Front/Tabs/PrizeWheel");
    // A ready chest of the tier that gives coins and a key.
    RewardChest& chest = RewardChestManager::instance().dailyChest;
    chest.tier = 2;
    chest.openDate = engine::Clock::UtcNow() - std::chrono::seconds(1);
    StepUntil([] { return false; }, 2, false);
    ClickElement(*root, "PrizeWheel/Normal/DailyChest");
    StepUntil([] { return false; }, 2, false);
    engine::Transform* band = root->Find("PrizeWheel/PrizeDisplay/Prizes");
    ASSERT_TRUE(band && band->gameObject()->activeInHierarchy());
    engine::Transform* coins = band->Find("Coins");
    engine::Transform* keys = band->Find("Keys");
    ASSERT_TRUE(coins && coins->gameObject()->activeSelf() && keys && keys->gameObject()->activeSelf());
    EXPECT_EQ(coins->Find("Amount")->gameObject()->GetComponent<engine::Text>()->text(), "+400");
    EXPECT_EQ(keys->Find("Amount")->gameObject()->GetComponent<engine::Text>()->text(), "+1");

    struct Shape {
        int w, h;
        bool sideBySide;
    };
    for (const Shape shape : {Shape{W, H, true}, Shape{720, 1280, false}, Shape{W, H, true}}) {
        engine::Screen::SetSize(shape.w, shape.h);
        StepUntil([] { return false; }, 4, false);
        const float gap = 16.0f * Scale();
        const auto b = Corners(*band), c = Corners(*coins), k = Corners(*keys);
        const std::string at = std::to_string(shape.w) + "x" + std::to_string(shape.h);
        // The two cells cover the band but for the gap between them.
        EXPECT_NEAR(c[0].x, b[0].x, 1.0f) << at;
        EXPECT_NEAR(c[1].y, b[1].y, 1.0f) << at << " the coins' cell at the top left";
        EXPECT_NEAR(k[2].x, b[2].x, 1.0f) << at;
        EXPECT_NEAR(k[0].y, b[0].y, 1.0f) << at << " the keys' cell at the bottom right";
        if (shape.sideBySide) {
            EXPECT_NEAR(c[0].y, b[0].y, 1.0f) << at;
            EXPECT_NEAR(k[1].y, b[1].y, 1.0f) << at;
            EXPECT_NEAR(k[0].x - c[2].x, gap, 1.0f) << at;
        } else {
            EXPECT_NEAR(c[2].x, b[2].x, 1.0f) << at;
            EXPECT_NEAR(k[0].x, b[0].x, 1.0f) << at;
            EXPECT_NEAR(c[0].y - k[1].y, gap, 1.0f) << at;
        }
    }
    // Drawn: the cells' shade in their middles, the popup's between them.
    engine::Screen::SetSize(W, H);
    Draw();
    const auto c = Corners(*coins), k = Corners(*keys);
    const int midY = static_cast<int>((c[0].y + c[2].y) / 2);
    const engine::Color cell = ui.At(static_cast<int>(c[0].x + 6), midY);
    EXPECT_TRUE(Near(ui.At(static_cast<int>(k[2].x - 6), midY), cell)) << "both cells drawn alike";
    EXPECT_FALSE(Near(ui.At(static_cast<int>((c[2].x + k[0].x) / 2), midY), cell)) << "the gap shows the popup";

    // One kind won: its cell alone fills the band.
    ClickElement(*root, "PrizeWheel/PrizeDisplay/Close");
    chest.tier = 0;
    chest.openDate = engine::Clock::UtcNow() - std::chrono::seconds(1);
    StepUntil([] { return false; }, 2, false);
    ClickElement(*root, "PrizeWheel/Normal/DailyChest");
    StepUntil([] { return false; }, 4, false);
    ASSERT_TRUE(band->gameObject()->activeInHierarchy());
    EXPECT_FALSE(keys->gameObject()->activeSelf());
    const auto b = Corners(*band), alone = Corners(*coins);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(alone[i].x, b[i].x, 1.0f) << i;
        EXPECT_NEAR(alone[i].y, b[i].y, 1.0f) << i;
    }
}

TEST_F(LayoutPiecesSessionTest, ADragAcrossTheHomeRiderTurnsItAndATapOpensItsCostumes)
{
    StepUntil([] { return false; }, 90, false); // the camera's glide to the front
    engine::GameObject* stage = engine::GameObject::Find("HomeModels");
    ASSERT_TRUE(stage && engine::Camera::main());
    ASSERT_TRUE(root->Find("Home/Front")->gameObject()->activeInHierarchy());
    const glm::vec3 p = engine::Camera::main()->WorldToScreenPoint(stage->transform()->position() + glm::vec3(0, 1, 0));
    const glm::vec2 rider(p.x, p.y);
    auto yaw = [&] { return stage->transform()->eulerAngles().y; };
    const float before = yaw();
    uint64_t at = input().frame();
    input().AtFrame(at + 1).MouseMove(rider).AtFrame(at + 2).MouseDown(0);
    for (int i = 1; i <= 6; ++i)
        input().AtFrame(at + 2 + i).MouseMove(rider + glm::vec2(15.0f * i, 0.0f));
    input().AtFrame(at + 9).MouseUp(0);
    StepUntil([] { return false; }, 12, false);
    const float turned = std::fabs(std::remainder(yaw() - before, 360.0f));
    EXPECT_GT(turned, 10.0f) << "the drag turned the rider";
    EXPECT_TRUE(root->Find("Home/Front")->gameObject()->activeInHierarchy()) << "a drag is no tap";
    // It coasts, then stands.
    StepUntil([] { return false; }, 240, false);
    const float rest = yaw();
    StepUntil([] { return false; }, 10, false);
    EXPECT_NEAR(std::remainder(yaw() - rest, 360.0f), 0.0f, 0.2f);
    EXPECT_NEAR(std::remainder(stage->transform()->eulerAngles().x, 360.0f), 0.0f, 0.01f) << "upright";

    // A tap on it opens the Me screen.
    at = input().frame();
    input().AtFrame(at + 1).MouseMove(rider).AtFrame(at + 2).MouseDown(0).AtFrame(at + 3).MouseUp(0);
    EXPECT_TRUE(StepUntil([&] { return root->Find("Me")->gameObject()->activeInHierarchy(); }, 30, false));
}

// The home stage's rider and the costume picker's preview animate their
// faces with the character's face sets: the eyelids close for a blink now and
// then (open, tucked behind the face, the rest of the time), and a passing
// expression comes between the blinks and goes.
// The first object of that name below `root`, depth first.
engine::Transform* Deep(engine::Transform* root, std::string_view name)
{
    for (size_t i = 0; i < root->childCount(); ++i) {
        engine::Transform* c = root->GetChild(i);
        if (c->gameObject()->name() == name)
            return c;
        if (engine::Transform* d = Deep(c, name))
            return d;
    }
    return nullptr;
}

TEST_F(LayoutPiecesSessionTest, TheHomeRiderAndTheCostumePreviewBlinkAndMakeFaces)
{
    const CharacterDataSet::CharacterData* character = CharacterDataSet::GetCharacter(GameData::GetCharacter());
    ASSERT_TRUE(character);
    // What a face does over `frames` frames.
    struct Seen {
        int open = 0, closed = 0;
        bool expression = false, moodBack = false;
    };
    auto watch = [this](engine::Animator& face, int frames) {
        Seen seen;
        engine::Transform* lids = Deep(face.transform(), Head::LIDS_NAME);
        Head* head = face.GetComponent<Head>();
        EXPECT_TRUE(lids && head);
        if (!lids || !head)
            return seen;
        const Head::FaceState mood = head->moodFace;
        for (int i = 0; i < frames; ++i) {
            StepUntil([] { return false; }, 1, false);
            const glm::vec3 s = lids->localScale();
            const float z = lids->localPosition().z;
            // Closed: spread over the eyes, in front of them (the eyes stand
            // 0.117 before the head's middle).
            if (s.y > 0.9f && z > 0.117f)
                ++seen.closed;
            else if (s.y < 0.1f && z < 0.1f)
                ++seen.open;
            if (head->activeFace != mood)
                seen.expression = true;
            else if (seen.expression)
                seen.moodBack = true;
        }
        return seen;
    };

    engine::GameObject* stage = engine::GameObject::Find("HomeModels");
    ASSERT_TRUE(stage);
    HomeModels* models = stage->GetComponent<HomeModels>();
    ASSERT_TRUE(models && models->faceAnimator && models->faceAnimator->hasController());
    EXPECT_EQ(models->faceAnimator->runtimeAnimatorController()->name, character->name + "FrontEndFace");
    EXPECT_EQ(models->faceAnimator->gameObject()->name(), "Head");
    // A whole round of the set (under nine seconds for every character).
    const Seen home = watch(*models->faceAnimator, 60 * 10);
    EXPECT_GT(home.closed, 2) << "the stage rider blinks";
    EXPECT_GT(home.open, 60 * 6) << "its eyes are open most of the time";
    EXPECT_TRUE(home.expression && home.moodBack) << "a passing expression";

    // The picker's preview body is made where something draws.
    engine::Window* window = OffscreenWindow(320, 180);
    if (!window)
        GTEST_SKIP() << "no GL context";
    DrawInto(*window, 320, 180);
    ScreenManagerMain::instance->Open(ScreenManagerMain::Screen::Me, 0);
    StepUntil([] { return false; }, 3, false);
    auto* costumes = root->Find("Me/Costumes")->gameObject()->GetComponent<CostumeScreen>();
    ASSERT_TRUE(costumes && costumes->doll());
    engine::Transform* headBone = Deep(costumes->doll()->transform(), "Head");
    ASSERT_TRUE(headBone);
    auto* preview = headBone->gameObject()->GetComponent<engine::Animator>();
    ASSERT_TRUE(preview && preview->hasController());
    EXPECT_EQ(preview->runtimeAnimatorController()->name, character->name + "PreviewFace");
    const Seen doll = watch(*preview, 60 * 10);
    EXPECT_GT(doll.closed, 2) << "the preview blinks";
    EXPECT_TRUE(doll.expression) << "and makes a face";
    engine::Engine::SetRenderer(nullptr);
}

} // namespace
} // namespace korvan
