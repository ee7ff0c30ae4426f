// The packaged skies: every theme's six faces load into a real sky that
// meets the theme's fog at the horizon, and a run draws it above the street.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <cstdlib>
#include <memory>

#include "flow/SkyboxRenderer.h"
#include "course/ThemeInfo.h"
#include "course/ThemeInfoSet.h"
#include "engine/base/Color.h"
#include "engine/render/Cubemap.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/Screen.h"
#include "rider/GameCamera.h"

namespace korvan {
namespace {

int Distance(engine::Color32 a, engine::Color32 b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

std::shared_ptr<engine::Cubemap> CurrentCube()
{
    auto sky = SkyboxRenderer::skyMaterial;
    return sky ? std::dynamic_pointer_cast<engine::Cubemap>(sky->GetTexture("_Tex")) : nullptr;
}

TEST(PackagedSkyTest, EveryThemesSkyIsWholeAndRisesFromItsFogColour)
{
    ThemeInfoSet* set = ThemeInfoSet::instance();
    ASSERT_NE(set, nullptr);
    ASSERT_GT(set->Count(), 0);
    for (int index = 0; index < set->Count(); ++index) {
        const auto& theme = set->data[static_cast<size_t>(index)];
        SCOPED_TRACE(theme->name);
        SkyboxRenderer::LoadFromResources(index, false);
        EXPECT_FALSE(SkyboxRenderer::plain()) << "all six faces are packaged and decode";
        EXPECT_EQ(SkyboxRenderer::currentTheme, index);
        auto cube = CurrentCube();
        ASSERT_TRUE(cube && cube->valid());
        const int e = cube->edge();
        ASSERT_GE(e, 128);
        const engine::Color32 fog = theme->fogColor.ToColor32();
        // Just below the horizon all round (rows from the bottom), the sky
        // is the fog colour the course fades into; the sun's glow may
        // lighten a part of it.
        int near = 0, all = 0;
        for (int f : {engine::Cubemap::PositiveX, engine::Cubemap::NegativeX, engine::Cubemap::PositiveZ,
                      engine::Cubemap::NegativeZ})
            for (int x = 0; x < e; ++x, ++all)
                near += Distance(cube->face(f)[static_cast<size_t>((e / 2 - 2) * e + x)], fog) <= 30;
        EXPECT_GT(near, all * 6 / 10);
        // Overhead it is a colour of its own.
        EXPECT_GT(Distance(cube->face(engine::Cubemap::PositiveY)[static_cast<size_t>(e / 2 * e + e / 2)], fog), 40);
    }
}

// The run applies its theme's sky: the one held when it is that theme's,
// a fresh load when the theme changed since (a raced ghost's theme).
TEST(PackagedSkyTest, ApplyingTheSkyLoadsOnlyWhenTheThemeChanged)
{
    ThemeInfoSet* set = ThemeInfoSet::instance();
    ASSERT_TRUE(set && set->Count() >= 2);
    ThemeInfo::SetTheme(0);
    SkyboxRenderer::Unload(-1);
    SkyboxRenderer::ApplySkybox(-1);
    const auto first = SkyboxRenderer::currentTex;
    EXPECT_EQ(SkyboxRenderer::currentTheme, 0);
    SkyboxRenderer::Unload(-1);
    SkyboxRenderer::ApplySkybox(-1);
    EXPECT_EQ(SkyboxRenderer::currentTex, first) << "held, not loaded again";

    ThemeInfo::SetTheme(1);
    engine::RenderSettings::Current().skybox = nullptr; // a front-end scene's sky
    SkyboxRenderer::Unload(-1);
    EXPECT_EQ(SkyboxRenderer::currentTheme, -1) << "another theme's sky is freed";
    EXPECT_FALSE(SkyboxRenderer::currentTex);
    SkyboxRenderer::ApplySkybox(-1);
    EXPECT_EQ(SkyboxRenderer::currentTheme, 1);
    EXPECT_NE(SkyboxRenderer::currentTex, first);
    EXPECT_FALSE(SkyboxRenderer::plain());
    EXPECT_EQ(engine::RenderSettings::Current().skybox, SkyboxRenderer::skyMaterial);
    EXPECT_EQ(SkyboxRenderer::skyMaterial->name, "NewSky");
    ThemeInfo::ResetCurrent(); // the next user picks the theme afresh
}

class SkySessionTest : public GameProcessFixture {
protected:
    // The default theme (the first of the set, a day sky), whatever an
    // earlier session of the process rode.
    void SetUp() override
    {
        ThemeInfo::SetTheme(0);
        StartSession(20915);
    }
    void TearDown() override
    {
        EndSession();
        ThemeInfo::ResetCurrent();
    }
};

// A frame of a run drawn off-screen: above the street, the default theme's
// blue sky (a plain sky would show the fog colour there).
TEST_F(SkySessionTest, TheRunDrawsTheThemesSkyAboveTheStreet)
{
    constexpr int W = 320, H = 180;
    engine::Window* window = OffscreenWindow(W, H);
    if (!window)
        GTEST_SKIP() << "no GL context";
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play) && RunStateMachine::instance->allowInput; }, 60 * 30));
    ASSERT_NE(ThemeInfo::current(), nullptr);
    EXPECT_EQ(SkyboxRenderer::currentTheme, ThemeInfo::currentIndex());
    EXPECT_FALSE(SkyboxRenderer::plain());
    EXPECT_EQ(engine::RenderSettings::Current().skybox, SkyboxRenderer::skyMaterial) << "the game scene shows the theme's sky";

    DrawInto(*window, W, H);
    // The follow view, once the opening shots have blended into it.
    ASSERT_TRUE(StepUntil([] { return GameCamera::Instance && GameCamera::Instance->introBlendComplete; }, 60 * 10));
    StepUntil([] { return false; }, 30);
    auto frame = CaptureFrame(*window);
    ASSERT_TRUE(frame);
    const engine::Color32 fog = engine::RenderSettings::Current().fogColor.ToColor32();
    // The top strip of the middle third, where the street's buildings
    // leave the sky open.
    int sky = 0, strip = 0;
    for (int y = H - 12; y < H - 2; ++y)
        for (int x = W / 3; x < W * 2 / 3; ++x, ++strip) {
            const engine::Color32 c = frame->GetPixel(x, y);
            sky += c.b > c.r + 40 && Distance(c, fog) > 60;
        }
    EXPECT_GT(sky, strip / 3) << "blue sky, not the fog colour, above the horizon";
}

} // namespace
} // namespace korvan
