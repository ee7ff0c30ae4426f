// The sky on a device short of memory: half the edge, 5-6-5 pixels from
// each face's second mip level; it still draws, and the face-render tool
// gives the faces back as pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "GameProcessFixture.h"
#include "course/ThemeInfo.h"
#include "course/ThemeInfoSet.h"
#include "engine/render/Camera.h"
#include "engine/render/Cubemap.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "flow/CubemapResource.h"
#include "flow/SkyboxRenderer.h"
#include "platform/DeviceInfo.h"

namespace korvan {
namespace {

int Distance(engine::Color32 a, engine::Color32 b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Loads theme 0's sky afresh as a device with that much memory would.
void LoadWithMemory(std::optional<int> megabytes)
{
    platform::DeviceInfo::SetSystemMemorySizeMB(megabytes);
    SkyboxRenderer::Unload(99);
    SkyboxRenderer::LoadFromResources(0, false);
}

struct MemoryReset {
    ~MemoryReset()
    {
        platform::DeviceInfo::SetSystemMemorySizeMB(std::nullopt);
        SkyboxRenderer::Unload(99);
    }
};

TEST(SkyShrinkTest, DevicesAtOrBelow768MBLoadAHalfEdgeSixteenBitSky)
{
    ASSERT_TRUE(ThemeInfoSet::instance());
    MemoryReset reset;
    LoadWithMemory(4096);
    ASSERT_FALSE(SkyboxRenderer::plain());
    const std::shared_ptr<engine::Cubemap> full = SkyboxRenderer::currentTex;
    ASSERT_EQ(full->edge(), SkyboxRenderer::SKY_SIZE);

    struct Case {
        int megabytes;
        bool shrunk;
    };
    // 0 MB: the device could not say; it gets the whole sky.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{512, true}, Case{768, true}, Case{769, false},
                         Case{2048, false}}) {
        SCOPED_TRACE(c.megabytes);
        EXPECT_EQ(SkyboxRenderer::ShrinksFor(c.megabytes), c.shrunk);
        LoadWithMemory(c.megabytes);
        ASSERT_FALSE(SkyboxRenderer::plain());
        const auto& cube = SkyboxRenderer::currentTex;
        ASSERT_TRUE(cube && cube->valid());
        const int e = c.shrunk ? SkyboxRenderer::SKY_SIZE / 2 : SkyboxRenderer::SKY_SIZE;
        EXPECT_EQ(cube->edge(), e);
        EXPECT_EQ(cube->format,
                  c.shrunk ? engine::Cubemap::PixelFormat::RGB565 : engine::Cubemap::PixelFormat::RGB24);
        EXPECT_EQ(cube->byteSize(), size_t{6} * e * e * (c.shrunk ? 2 : 3));
        if (!c.shrunk)
            continue;
        // Each pixel is the 5-6-5 colour of the mean of the 2 × 2 block of
        // the whole face it covers.
        for (int f = 0; f < 6; ++f)
            for (int y = 0; y < e; y += 13)
                for (int x = 0; x < e; x += 11) {
                    const int E = full->edge();
                    const auto at = [&](int dx, int dy) {
                        return full->face(f)[static_cast<size_t>((2 * y + dy) * E + 2 * x + dx)];
                    };
                    engine::Texture block(2, 2);
                    block.SetPixel(0, 0, at(0, 0));
                    block.SetPixel(1, 0, at(1, 0));
                    block.SetPixel(0, 1, at(0, 1));
                    block.SetPixel(1, 1, at(1, 1));
                    const engine::Color32 want = engine::Cubemap::To565(CubemapResource::MipLevel1(block)->GetPixel(0, 0));
                    ASSERT_EQ(cube->face(f)[static_cast<size_t>(y * e + x)], want) << "face " << f << " at " << x << "," << y;
                }
    }
}

TEST(SkyShrinkTest, TheSecondMipLevelHalvesEverySizeAndAveragesItsBlocks)
{
    struct Case {
        int w, h, halfW, halfH;
    };
    for (const Case c : {Case{4, 4, 2, 2}, Case{5, 3, 2, 1}, Case{1, 1, 1, 1}, Case{1, 6, 1, 3}, Case{256, 2, 128, 1}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        engine::Texture picture(c.w, c.h);
        // Columns alternate black and white, rows add a red ramp.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                picture.SetPixel(x, y, {static_cast<uint8_t>(y * 40), static_cast<uint8_t>(x % 2 ? 255 : 0), 0, 255});
        const auto half = CubemapResource::MipLevel1(picture);
        ASSERT_EQ(half->width(), c.halfW);
        ASSERT_EQ(half->height(), c.halfH);
        const engine::Color32 p = half->GetPixel(0, 0);
        EXPECT_EQ(p.g, c.w > 1 ? 128 : 0) << "a black and a white column make grey";
        EXPECT_EQ(p.r, c.h > 1 ? 20 : 0);
    }
    // The 5-6-5 steps: extremes kept, a middle grey to its nearest step.
    EXPECT_EQ(engine::Cubemap::To565({255, 255, 255, 9}), (engine::Color32{255, 255, 255, 255}));
    EXPECT_EQ(engine::Cubemap::To565({0, 0, 0, 255}), (engine::Color32{0, 0, 0, 255}));
    EXPECT_EQ(engine::Cubemap::To565({128, 128, 128, 255}), (engine::Color32{132, 130, 132, 255}));
}

TEST(SkyShrinkTest, ALoadOfTheLoadedThemeCallsBackAtOnceAndUnloadKeepsOnlyIt)
{
    ASSERT_TRUE(ThemeInfoSet::instance());
    MemoryReset reset;
    LoadWithMemory(std::nullopt);
    const auto held = SkyboxRenderer::currentTex;
    bool called = false;
    SkyboxRenderer::asyncLoadInProgress = false;
    SkyboxRenderer::LoadFromResources(0, true, [&called] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_FALSE(SkyboxRenderer::asyncLoadInProgress);
    EXPECT_EQ(SkyboxRenderer::currentTex, held);

    SkyboxRenderer::Unload(0);
    EXPECT_EQ(SkyboxRenderer::currentTheme, 0);
    EXPECT_EQ(SkyboxRenderer::currentTex, held);
    SkyboxRenderer::Unload(1);
    EXPECT_EQ(SkyboxRenderer::currentTheme, -1);
    EXPECT_FALSE(SkyboxRenderer::currentTex);
    EXPECT_FALSE(SkyboxRenderer::skyMaterial->GetTexture("_Tex"));

    // In steps: the material shows no sky until the last face is in.
    SkyboxRenderer::LoadFromResources(0, true);
    EXPECT_TRUE(SkyboxRenderer::asyncLoadInProgress);
    EXPECT_FALSE(SkyboxRenderer::skyMaterial->GetTexture("_Tex"));
    int frames = 0;
    while (SkyboxRenderer::asyncLoadInProgress && frames < 20) {
        engine::Engine::Step();
        ++frames;
    }
    EXPECT_GE(frames, 6) << "one face a frame";
    EXPECT_EQ(SkyboxRenderer::currentTheme, 0);
    EXPECT_TRUE(SkyboxRenderer::skyMaterial->GetTexture("_Tex"));
}

// A shrunk sky drawn off-screen by the face-render tool: each face's
// picture shows that face of the cube map at sampled points, so the 16-bit
// upload draws and the tool's cameras look where the faces do.
class SkyFacesTest : public GameProcessFixture {};

TEST_F(SkyFacesTest, AShrunkSkyDrawsAndTheFaceRenderToolGivesItsFacesBack)
{
    constexpr int W = 64, H = 64;
    engine::Window* window = OffscreenWindow(W, H);
    if (!window)
        GTEST_SKIP() << "no GL context";
    ASSERT_TRUE(ThemeInfoSet::instance());
    MemoryReset reset;
    LoadWithMemory(512);
    const auto cube = SkyboxRenderer::currentTex;
    ASSERT_EQ(cube->format, engine::Cubemap::PixelFormat::RGB565);
    const int e = cube->edge();
    engine::RenderSettings::Current().skybox = SkyboxRenderer::skyMaterial;
    engine::RenderSettings::Current().fog = false;
    DrawInto(*window, W, H);

    const std::filesystem::path out = std::filesystem::temp_directory_path() / "korvan_sky_faces";
    std::filesystem::remove_all(out);
    // The packaged rig (korvan_skyfaces's), set up before it wakes.
    engine::GameObject* tpl = engine::Templates::Load("Korvan/Tools/SkyFaces");
    ASSERT_NE(tpl, nullptr);
    engine::GameObject* holder = engine::GameObject::Create("Holder");
    holder->SetActive(false);
    engine::GameObject* rig = engine::Instantiate(tpl, holder->transform());
    auto* tool = rig->GetComponent<SkyboxRenderer>();
    ASSERT_NE(tool, nullptr);
    tool->faceWidth = e;
    tool->faceHeight = e;
    tool->outputFolder = out;
    holder->SetActive(true);
    EXPECT_TRUE(tool->writeToDisk);
    EXPECT_EQ(tool->yieldTime, 0.0f);
    ASSERT_EQ(tool->cameras.size(), 6u);
    for (int i = 0; i < 3 && !tool->rendererd; ++i)
        engine::Engine::Step();
    engine::Engine::SetRenderer(nullptr);
    engine::Screen::Reset();
    ASSERT_TRUE(tool->rendererd);
    ASSERT_EQ(tool->pictures.size(), 6u);
    EXPECT_EQ(tool->written.size(), 6u);
    EXPECT_TRUE(std::filesystem::exists(out / "Up.png"));

    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(CubemapResource::FACE_NAMES[f]);
        EXPECT_EQ(tool->cameras[static_cast<size_t>(f)]->gameObject()->name(), CubemapResource::FACE_NAMES[f]);
        const auto& picture = tool->pictures[static_cast<size_t>(f)];
        ASSERT_TRUE(picture && picture->valid());
        ASSERT_EQ(picture->width(), e);
        // Away from the middle, so a face turned or mirrored shows.
        int off = 0;
        for (const auto& [x, y] : {std::pair{e / 2, e / 2}, std::pair{e / 5, e / 6}, std::pair{e * 4 / 5, e / 3},
                                  std::pair{e / 4, e * 5 / 6}}) {
            // Faces and pictures both keep their rows from the bottom.
            const engine::Color32 want = cube->face(f)[static_cast<size_t>(y * e + x)];
            off += Distance(picture->GetPixel(x, y), want) > 12;
        }
        EXPECT_EQ(off, 0);
    }
    engine::Object::Destroy(holder);
    engine::Engine::Step();
    std::filesystem::remove_all(out);
}

} // namespace
} // namespace korvan
