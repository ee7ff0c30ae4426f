// The present page and the prize wheels drawn off-screen on the three screen
// shapes: what shows, where, and in which colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/GameData.h"
#include "ui/RadialLayoutGroup.h"
#include "core/Global.h"
#include "engine/scene/Object.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Templates.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ScreenTestSupport.h"
#include "screens/SplashScreen.h"
#include "screens/HomeScreen.h"
#include "support/RasterCanvas.h"
#include "ui/ScreenManagerMain.h"

namespace {

// Pixel bounds on the raster. Count takes x1 and y1 as just past the last pixel, so four zeros
// make an empty box.
struct Box {
    int x0, y0, x1, y1;
};

// Draws the shipped Home layout into a raster of each shape in turn. SetUp sets the hooks and
// statics before the copy goes active, then steps three frames so that there is a picture to read
// before a test looks.
class RewardScreensRender : public screenstest::ScreensFixture, public ::testing::WithParamInterface<glm::ivec2> {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        size = GetParam();
        raster = std::make_unique<testsupport::RasterCanvas>(size.x, size.y);
        engine::Engine::SetCanvas(raster.get());
        engine::Screen::SetSize(size.x, size.y);
        engine::GameObject::Create("Global")->AddComponent<korvan::Global>();
        auto* canvasObject = engine::GameObject::Create("Canvas");
        canvasObject->AddComponent<engine::RectTransform>();
        canvas = canvasObject->AddComponent<engine::Canvas>();
        canvasObject->AddComponent<engine::GraphicRaycaster>();
        // As the game's wiring answers it.
        korvan::HomeScreen::presentAvailable.Set([] { return korvan::GameData::IsPresentAvaliable(); });
        std::string error;
        engine::GameObject* tmpl = engine::Templates::Load("Korvan/UI/Home", &error);
        ASSERT_TRUE(tmpl) << error;
        // A later visit of the process: the splash screen passes straight through.
        korvan::SplashScreen::hasShown = true;
        home = engine::Instantiate(tmpl, canvas->transform());
        home->SetActive(true);
        Step(3);
    }
    void TearDown() override
    {
        // This hook and the splash screen's flag are statics that would carry over into the next
        // test.
        korvan::HomeScreen::presentAvailable.Clear();
        korvan::SplashScreen::ResetStatics();
        ScreensFixture::TearDown();
        // Done after the base teardown, so the engine has a canvas until then, and before the
        // fixture drops raster, to which the engine would otherwise still point.
        engine::Engine::SetCanvas(nullptr);
        engine::Screen::Reset();
        engine::Templates::Clear();
    }
    // Takes two opposite corners and sorts them, so it does not matter which way the axes run. An
    // unknown path fails the test but lets it go on with an empty box, in which Count finds
    // nothing.
    Box BoxOf(const char* path)
    {
        engine::Transform* t = home->transform()->Find(path);
        EXPECT_TRUE(t) << path;
        if (!t)
            return {0, 0, 0, 0};
        auto c = t->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
        return {static_cast<int>(std::min(c[0].x, c[2].x)), static_cast<int>(std::min(c[0].y, c[2].y)),
                static_cast<int>(std::max(c[0].x, c[2].x)), static_cast<int>(std::max(c[0].y, c[2].y))};
    }
    // Counts the pixels whose red, green and blue each lie within 0.1 of the colour, about 25
    // steps of 255; alpha is not compared. The box is clipped to the raster first, so a part off
    // the screen adds nothing.
    int Count(const Box& b, engine::Color colour)
    {
        int n = 0;
        for (int y = std::max(0, b.y0); y < std::min(raster->height(), b.y1); ++y)
            for (int x = std::max(0, b.x0); x < std::min(raster->width(), b.x1); ++x) {
                const engine::Color c = raster->At(x, y);
                n += std::fabs(c.r - colour.r) < 0.1f && std::fabs(c.g - colour.g) < 0.1f &&
                     std::fabs(c.b - colour.b) < 0.1f;
            }
        return n;
    }
    // The margin is 20 pixels on each shape: at 1280 x 720 a box must lie within 20 to 1260 across
    // and 20 to 700 down.
    void ExpectInside(const char* path)
    {
        const Box b = BoxOf(path);
        EXPECT_GE(b.x0, 20) << path;
        EXPECT_GE(b.y0, 20) << path;
        EXPECT_LE(b.x1, size.x - 20) << path;
        EXPECT_LE(b.y1, size.y - 20) << path;
    }
    // A hidden parent hides the child too. A path that does not exist also reads as not shown.
    bool Shown(const char* path)
    {
        engine::Transform* t = home->transform()->Find(path);
        return t && t->gameObject()->activeInHierarchy();
    }

    glm::ivec2 size{0};
    std::unique_ptr<testsupport::RasterCanvas> raster;
    engine::Canvas* canvas = nullptr;
    engine::GameObject* home = nullptr;
};

const engine::Color RED(0xE5 / 255.0f, 0x48 / 255.0f, 0x4D / 255.0f, 1);

TEST_P(RewardScreensRender, TheDuePresentShowsOnTheFrontPageAndItsBoxOnThePresentPage)
{
    ASSERT_TRUE(Shown("Home/Front"));
    ASSERT_TRUE(Shown("Home/Front/PresentIndicator")) << "a fresh player's first present is due";
    ExpectInside("Home/Front/PresentIndicator");
    EXPECT_GT(Count(BoxOf("Home/Front/PresentIndicator"), engine::Color(1, 0xD2 / 255.0f, 0x3F / 255.0f, 1)), 2000);

    // Opens the present page; the two steps let the change reach the raster before pixels are
    // counted.
    korvan::ScreenManagerMain::instance->Open(0, 6);
    Step(2);
    ASSERT_TRUE(Shown("Home/Present/Box"));
    ExpectInside("Home/Present/Box");
    ExpectInside("Home/Present/Back");
    // A floor, not an exact size: 20000 pixels is about a square of 141 a side, and it has to hold
    // on each shape.
    EXPECT_GT(Count(BoxOf("Home/Present/Box"), RED), 20000) << "the closed box is drawn";
    EXPECT_TRUE(Shown("Home/Present/Box/Lid"));
    EXPECT_FALSE(Shown("Home/Present/PrizeLabel")) << "nothing is revealed before it opens";
    EXPECT_FALSE(Shown("Home/Present/Doubler"));
}

TEST_P(RewardScreensRender, TheWheelsShowTheirSegmentsAndPricesRedWhileTheCoinsFallShort)
{
    korvan::ScreenManagerMain::instance->Open(2, -1);
    Step(2);
    ASSERT_TRUE(Shown("PrizeWheel/Normal"));
    for (const char* path : {"PrizeWheel/Wheels/CostumeWheel/Wheel", "PrizeWheel/Wheels/BoardWheel/Wheel",
                             "PrizeWheel/Normal/SpinCostume/Button", "PrizeWheel/Normal/SpinBoard/Button",
                             "PrizeWheel/Normal/Back"})
        ExpectInside(path);
    // The disc's ring lays out eight segments (its hub stays out of it).
    engine::Transform* segments = home->transform()->Find("PrizeWheel/Wheels/BoardWheel/Wheel/Segments");
    ASSERT_TRUE(segments);
    EXPECT_EQ(korvan::RadialLayoutGroup::CountingChildren(segments).size(), 8u);
    auto* price = home->transform()->Find("PrizeWheel/Normal/SpinBoard/Button/BG/Content/Text")->gameObject()
                      ->GetComponent<engine::Text>();
    EXPECT_EQ(price->text(), "500");
    // Loose bounds are enough to tell red from white, whose green would be 1.
    EXPECT_GT(price->color().r, 0.8f);
    EXPECT_LT(price->color().g, 0.4f) << "no coins: the price is red";
    EXPECT_FALSE(Shown("PrizeWheel/Prespin"));
    EXPECT_FALSE(Shown("PrizeWheel/PrizeDisplay"));
}

// Wide 16:9, 4:3 and a tall portrait shape; the two tests above run once on each, six runs in all.
INSTANTIATE_TEST_SUITE_P(Shapes, RewardScreensRender,
                         ::testing::Values(glm::ivec2{1280, 720}, glm::ivec2{1024, 768}, glm::ivec2{720, 1560}));

} // namespace
