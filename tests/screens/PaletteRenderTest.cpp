// The palettes colour the screens they name: the shipped layouts bind their
// graphics to palette entries, so a palette asset read from the packaged
// folder "UIPalettes", or an entry edited while the game runs, is what the
// drawn screen shows. Checked by sampling the drawn HUD off-screen.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "ScreenTestSupport.h"
#include "core/Global.h"
#include "engine/io/Resources.h"
#include "engine/scene/Object.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Templates.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "support/RasterCanvas.h"
#include "ui/UIPaletteData.h"
#include "ui/UIPaletteManager.h"

namespace {

namespace fs = std::filesystem;

class PaletteRender : public screenstest::ScreensFixture {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        // A content folder of the shipped one, but with palettes of its own.
        shipped_ = engine::Resources::ContentRoot();
        root_ = folder / "content";
        fs::create_directories(root_ / "Korvan" / "UIPalettes");
        // (Copies: the resource layer keeps reads inside the content folder.)
        fs::copy(shipped_ / "Common", root_ / "Common", fs::copy_options::recursive);
        fs::copy_file(shipped_ / "ResourceRoot.txt", root_ / "ResourceRoot.txt");
        for (const char* shared : {"UI", "Translation"})
            fs::copy(shipped_ / "Korvan" / shared, root_ / "Korvan" / shared, fs::copy_options::recursive);
        fs::copy_file(shipped_ / "Korvan" / "UIPalettes" / "Main.json", root_ / "Korvan" / "UIPalettes" / "Main.json");
        // The gauge's fill in pure blue.
        std::ofstream(root_ / "Korvan" / "UIPalettes" / "HUD.json")
            << R"({"colors": [{"ID": "GaugeFill", "color": [0.0, 0.0, 1.0, 1.0]}]})";
        engine::Resources::SetContentRoot(root_);
        korvan::Global::ResetCachesForTesting();
        korvan::UIPaletteManager::Reset();

        raster = std::make_unique<testsupport::RasterCanvas>(1280, 720);
        engine::Engine::SetCanvas(raster.get());
        engine::Screen::SetSize(1280, 720);
        engine::GameObject::Create("Global")->AddComponent<korvan::Global>();
        auto* canvasObject = engine::GameObject::Create("Canvas");
        canvasObject->AddComponent<engine::RectTransform>();
        canvas = canvasObject->AddComponent<engine::Canvas>();
    }
    void TearDown() override
    {
        ScreensFixture::TearDown();
        engine::Engine::SetCanvas(nullptr);
        engine::Screen::Reset();
        engine::Templates::Clear();
        engine::Resources::SetContentRoot(shipped_);
        korvan::Global::ResetCachesForTesting();
        korvan::UIPaletteManager::Reset();
    }
    // Pixels of the gauge close to a colour.
    int GaugePixels(engine::GameObject* hud, engine::Color colour)
    {
        auto corners = hud->transform()->Find("SpeedGauge/Fill")->gameObject()->GetComponent<engine::RectTransform>()
                           ->GetWorldCorners();
        int n = 0;
        for (int y = static_cast<int>(corners[0].y) + 2; y < static_cast<int>(corners[2].y) - 2; ++y)
            for (int x = static_cast<int>(corners[0].x) + 2; x < static_cast<int>(corners[2].x) - 2; ++x) {
                const engine::Color c = raster->At(x, y);
                n += std::fabs(c.r - colour.r) < 0.1f && std::fabs(c.g - colour.g) < 0.1f &&
                     std::fabs(c.b - colour.b) < 0.1f;
            }
        return n;
    }

    fs::path shipped_, root_;
    std::unique_ptr<testsupport::RasterCanvas> raster;
    engine::Canvas* canvas = nullptr;
};

TEST_F(PaletteRender, TheHudGaugeIsDrawnInItsPaletteColourAndFollowsAnEdit)
{
    std::string error;
    engine::GameObject* tmpl = engine::Templates::Load("Korvan/UI/HUD", &error);
    ASSERT_TRUE(tmpl) << error;
    engine::GameObject* hud = engine::Instantiate(tmpl, canvas->transform());
    hud->SetActive(true);
    Step(3);
    const engine::Color accent(0xF2 / 255.0f, 0xB2 / 255.0f, 0x79 / 255.0f, 1);
    const engine::Color blue(0, 0, 1, 1);
    // The layout's own colour is the accent; the palette read from the
    // folder paints the gauge blue.
    EXPECT_GT(GaugePixels(hud, blue), 100);
    EXPECT_EQ(GaugePixels(hud, accent), 0);

    // An entry edited while the screen shows re-colours it at once.
    korvan::UIPaletteData edit;
    edit.name = "HUD";
    edit.colors.push_back({"GaugeFill", engine::Color(0, 1, 0, 1)});
    korvan::UIPaletteManager::OnPaletteUpdated(edit);
    Step(2);
    EXPECT_GT(GaugePixels(hud, engine::Color(0, 1, 0, 1)), 100);
    EXPECT_EQ(GaugePixels(hud, blue), 0);
}

} // namespace
