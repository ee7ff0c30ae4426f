// A theme's sky that cannot come (a face missing or not a picture) still
// ends its load, with the plain sky of the theme's fog colour.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GameProcessFixture.h"
#include "core/Global.h"
#include "engine/io/Resources.h"
#include "engine/scene/RenderSettings.h"
#include "flow/SkyboxRenderer.h"
#include "course/ThemeInfoSet.h"
#include "engine/render/Cubemap.h"
#include "engine/scene/Engine.h"

namespace korvan {
namespace {

TEST(SkyFallbackTest, AMissingOrUndecodableFaceEndsTheLoadWithThePlainSky)
{
    ThemeInfoSet* set = ThemeInfoSet::instance(); // read before the content moves
    ASSERT_TRUE(set && set->Count() >= 2);
    const std::string root = Global::ResourceRoot();
    const std::filesystem::path previous = engine::Resources::ContentRoot();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "korvan_sky_fallback";
    std::filesystem::remove_all(dir);
    // The first theme's first face is there, the second is not a picture;
    // the second theme has no sky at all.
    const std::filesystem::path broken = dir / root / "Skies" / set->data[0]->name;
    std::filesystem::create_directories(broken);
    std::filesystem::copy_file(previous / root / "Skies" / set->data[0]->name / "Right.png", broken / "Right.png");
    std::ofstream(broken / "Left.png") << "not a picture";
    std::filesystem::copy(previous / "ResourceRoot.txt", dir / "ResourceRoot.txt");
    engine::Resources::SetContentRoot(dir);

    for (int theme : {0, 1}) {
        SCOPED_TRACE(set->data[static_cast<size_t>(theme)]->name);
        for (bool loadAsync : {false, true}) {
            SCOPED_TRACE(loadAsync ? "in steps" : "at once");
            SkyboxRenderer::Unload(99);
            bool called = false;
            SkyboxRenderer::LoadFromResources(theme, loadAsync, [&called] { called = true; });
            // Nothing waits on it: a load in steps ends within its frames.
            for (int i = 0; i < 4 && SkyboxRenderer::asyncLoadInProgress; ++i)
                engine::Engine::Step();
            EXPECT_FALSE(SkyboxRenderer::asyncLoadInProgress);
            EXPECT_TRUE(called);
            EXPECT_TRUE(SkyboxRenderer::plain());
            EXPECT_EQ(SkyboxRenderer::currentTheme, theme);
            ASSERT_TRUE(SkyboxRenderer::currentTex && SkyboxRenderer::currentTex->valid());
            EXPECT_EQ(SkyboxRenderer::currentTex->face(0)[0],
                      set->data[static_cast<size_t>(theme)]->fogColor.ToColor32());
            EXPECT_EQ(engine::RenderSettings::Current().skybox, SkyboxRenderer::skyMaterial);
        }
    }
    SkyboxRenderer::Unload(99);
    engine::Resources::SetContentRoot(previous);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace korvan
