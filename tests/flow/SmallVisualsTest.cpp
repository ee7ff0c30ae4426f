// The small visual components as the game places them: scrolled water and
// signs, the theme's logo on the billboards, the shield's frame on the HUD
// and the reduced-resolution camera hook; the visible ones drawn off-screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "GameProcessFixture.h"
#include "core/Global.h"
#include "course/KorvanThemeInfo.h"
#include "course/ThemeInfo.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "rider/GetScrollMaterial.h"
#include "rider/LogoSwapper.h"
#include "rider/MatchEnabledManager.h"
#include "rider/MaterialScrollController.h"
#include "ui/RenderTargetCamera.h"
#include "ui/SetRenderTargetOnEnable.h"
#include "world/WorldLife.h"

namespace korvan {
namespace {

// Builds small objects in a running game process, steps the engine and checks their materials,
// active flags and camera targets, then compares pixels of two off-screen frames. Whatever a test
// creates through Make, Panel or ShippedController, or instantiates and records itself, is held in
// made_, and TearDown destroys it and resets the current theme. The order of set-up matters: the
// shipped controller and the reduced picture must exist before the components that read them are
// enabled, and the theme is chosen before the logos are placed.
class SmallVisualsTest : public GameProcessFixture {
protected:
    void TearDown() override
    {
        // The list is emptied before the step, so no pointer to a destroyed object is left in it
        // when the engine runs again. The theme reset comes last, after the frame that still sees
        // this test's theme.
        for (engine::GameObject* go : made_)
            engine::Object::Destroy(go);
        made_.clear();
        engine::Engine::Step();
        ThemeInfo::ResetCurrent();
    }

    engine::GameObject* Make(const std::string& name)
    {
        engine::GameObject* go = engine::GameObject::Create(name);
        made_.push_back(go);
        return go;
    }

    // The game scene's scroll controller, from its shipped template.
    MaterialScrollController* ShippedController()
    {
        engine::GameObject* tpl =
            engine::Templates::Load(Global::ResourcePrefix() + WorldLife::MATERIAL_SCROLL_TEMPLATE);
        // A template that does not load gives null instead of failing here, so each caller asserts
        // on the result. Only the instance goes into made_, as the loaded template is not the
        // test's to destroy.
        if (!tpl)
            return nullptr;
        engine::GameObject* go = engine::Instantiate(tpl);
        made_.push_back(go);
        return go->GetComponent<MaterialScrollController>();
    }

    // A shipped panel ("Water", "Ticker", "Billboard") at a place.
    engine::GameObject* Panel(const char* mesh, const char* material, glm::vec3 at, glm::vec3 euler)
    {
        engine::GameObject* go = Make(mesh);
        go->transform()->SetPosition(at);
        go->transform()->SetLocalEulerAngles(euler);
        // The mesh name serves twice, as the object's name and as the part after the # in the
        // shared panel file: "Ticker" loads Panels.glb#Ticker. The renderer starts with the
        // packaged material, so components that swap it are added after this call.
        go->AddComponent<engine::MeshFilter>()->SetSharedMesh(
            engine::Mesh::Load(std::string("Korvan/Life/Meshes/Panels.glb#") + mesh));
        go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(
            engine::Material::Load(std::string("Korvan/Life/Materials/") + material));
        return go;
    }

    std::vector<engine::GameObject*> made_;
};

TEST_F(SmallVisualsTest, AScrolledOffsetKeepsItsSignWithinOneTexture)
{
    struct Case {
        glm::vec2 rate;
        float seconds;
        glm::vec2 offset;
    };
    // Whole turns are dropped and the sign of the rate is kept: 0.5 a second for 3 seconds is 1.5
    // and leaves 0.5, while -0.5 leaves -0.5 and not 0.5. The two axes wrap apart from each other,
    // and no time at all leaves zero.
    for (const Case c : {Case{{0.5f, 0.0f}, 3.0f, {0.5f, 0.0f}}, Case{{-0.5f, 0.0f}, 3.0f, {-0.5f, 0.0f}},
                         Case{{0.25f, -1.5f}, 2.0f, {0.5f, 0.0f}}, Case{{0.3f, 0.7f}, 0.0f, {0.0f, 0.0f}}}) {
        SCOPED_TRACE(testing::Message() << c.rate.x << "," << c.rate.y << " for " << c.seconds << " s");
        MaterialScrollInfo info;
        info.mat = std::make_shared<engine::Material>("Unlit");
        info.uvAnimationRate = c.rate;
        // Thirty small steps make the offset wrap on the way. At 0.5 a second each step of 0.1
        // seconds adds 0.05, so it passes 1 around the twentieth step and ends at 0.5. The
        // comparisons below allow for the rounding that adds up.
        for (int i = 0; i < 30; ++i)
            info.Advance(c.seconds / 30.0f);
        EXPECT_NEAR(info.uvOffset.x, c.offset.x, 1e-4f);
        EXPECT_NEAR(info.uvOffset.y, c.offset.y, 1e-4f);
        EXPECT_LT(std::abs(info.uvOffset.x), 1.0f);
        // Advance must also write the offset into the material, since the material is what gets
        // drawn.
        EXPECT_EQ(info.mat->mainTextureOffset, info.uvOffset);
    }
}

TEST_F(SmallVisualsTest, TheControllerHandsOutItsOwnCopiesAndHidesWhenEmpty)
{
    MaterialScrollController* controller = ShippedController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(MaterialScrollController::instance, controller);
    ASSERT_EQ(controller->mats.size(), 2u);
    ASSERT_EQ(controller->clonedMats.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(controller->GetMaterial(i));
        EXPECT_NE(controller->GetMaterial(i), controller->mats[static_cast<size_t>(i)].mat)
            << "the packaged material itself never scrolls";
        // The copy is a separate material but shares the texture, so scrolling one leaves the
        // picture itself alone.
        EXPECT_EQ(controller->GetMaterial(i)->mainTexture, controller->mats[static_cast<size_t>(i)].mat->mainTexture);
    }
    EXPECT_FALSE(controller->GetMaterial(2)) << "an index equal to the count";
    EXPECT_FALSE(controller->GetMaterial(-1));

    // A renderer with GetScrollMaterial draws with the working copy, and
    // it scrolls with the game's time.
    engine::GameObject* sign = Panel("Ticker", "Ticker", {0, 0, 0}, {0, 0, 0});
    // Adding a component to an active object enables it at once, so the sign is switched off until
    // materialIndex is set. Otherwise it would fetch its material with the default index.
    sign->SetActive(false);
    sign->AddComponent<GetScrollMaterial>()->materialIndex = 1;
    sign->SetActive(true);
    EXPECT_EQ(sign->GetComponent<engine::MeshRenderer>()->sharedMaterial(), controller->GetMaterial(1));
    // Taken by value, as the material's own offset changes with the steps below. The later
    // comparison also counts on the offset not wrapping within six frames, because a wrap would
    // make it smaller again.
    const glm::vec2 before = controller->GetMaterial(1)->mainTextureOffset;
    for (int i = 0; i < 6; ++i)
        engine::Engine::Step();
    EXPECT_GT(controller->GetMaterial(1)->mainTextureOffset.x, before.x);
    EXPECT_EQ(controller->GetMaterial(1)->mainTextureOffset.y, 0.0f) << "the sign runs sideways only";

    engine::GameObject* empty = Make("NoScroll");
    // With no materials listed, the controller switches its own object off by the next frame; the
    // object itself stays alive and can still be queried.
    empty->AddComponent<MaterialScrollController>();
    engine::Engine::Step();
    EXPECT_FALSE(empty->activeSelf());
}

TEST_F(SmallVisualsTest, TheShieldFrameFollowsItsSlotsTimer)
{
    engine::GameObject* tpl = engine::Templates::Load("Korvan/UI/HUD");
    ASSERT_NE(tpl, nullptr);
    engine::GameObject* hud = engine::Instantiate(tpl);
    made_.push_back(hud);
    auto* match = hud->GetComponent<MatchEnabledManager>();
    ASSERT_NE(match, nullptr);
    ASSERT_EQ(match->activeListeners.size(), 1u);
    // A reference into the manager's own list, so it holds only while the HUD instance lives. One
    // entry pairs a target, whose active state is read, with the listeners that copy it.
    const auto& shield = match->activeListeners[0];
    ASSERT_TRUE(shield.target);
    ASSERT_EQ(shield.listeners.size(), 1u);
    engine::GameObject* frame = shield.listeners[0].Get();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->name(), "ShieldFrame");
    engine::GameObject* timer = shield.target.Get();
    EXPECT_EQ(timer->transform()->parent()->gameObject()->name(), "shield");

    // Mirrored at the next frame's update, each way (once the slots have
    // started: an idle slot hides its timer).
    engine::Engine::Step();
    // The frame still being off right after this call shows that the copy is made in the manager's
    // update and not by the timer's switch.
    timer->SetActive(true);
    EXPECT_FALSE(frame->activeSelf());
    engine::Engine::Step();
    EXPECT_TRUE(frame->activeSelf());
    timer->SetActive(false);
    engine::Engine::Step();
    EXPECT_FALSE(frame->activeSelf());

    // Enabling copies the state once even without a change.
    frame->SetActive(true);
    // The frame was forced on while the timer is off, and no step runs before the check. The copy
    // therefore has to happen inside SetEnabled(true) itself.
    match->SetEnabled(false);
    match->SetEnabled(true);
    EXPECT_FALSE(frame->activeSelf());
}

TEST_F(SmallVisualsTest, TheLogoIsTheCurrentThemesOnBillboardsAndImages)
{
    for (int theme : {static_cast<int>(KorvanThemeInfo::SanFrancisco), static_cast<int>(KorvanThemeInfo::Zombies)}) {
        // Set before the board and the picture are made, so that both swappers find this theme
        // when they run. The second round builds new objects, while those of the first stay until
        // TearDown.
        ThemeInfo::SetTheme(theme);
        const auto* info = dynamic_cast<const KorvanThemeInfo*>(ThemeInfo::current());
        ASSERT_NE(info, nullptr);
        SCOPED_TRACE(info->name);
        const std::string logo = Global::ResourcePrefix() + info->titleScreen.logo;
        ASSERT_TRUE(engine::Texture::Load(logo)->valid()) << logo << " is packaged";

        engine::GameObject* board = Panel("Billboard", "Billboard", {0, 0, 0}, {0, 0, 0});
        board->AddComponent<LogoSwapper>();
        engine::GameObject* picture = Make("Picture");
        picture->AddComponent<engine::Image>();
        picture->AddComponent<LogoSwapper>();
        engine::Engine::Step();
        const auto mat = board->GetComponent<engine::MeshRenderer>()->sharedMaterial();
        ASSERT_TRUE(mat && mat->mainTexture);
        EXPECT_EQ(mat->mainTexture->resourcePath(), logo);
        EXPECT_NE(mat, engine::Material::Load("Korvan/Life/Materials/Billboard")) << "its own copy";
        // An Image gives its texture as a resource path, which is compared directly, while the
        // material above holds a texture object that has to be asked for its path.
        EXPECT_EQ(picture->GetComponent<engine::Image>()->texture(), logo);
    }
    // Equal paths alone would not show that the themes look different, so one pixel of the two
    // pictures is compared. A redrawn logo with the same colour at that point would fail here.
    EXPECT_NE(engine::Texture::Load("Korvan/UI/Logos/Korvan")->GetPixel(128, 32),
              engine::Texture::Load("Korvan/UI/Logos/Korvan_Zombies")->GetPixel(128, 32));
}

TEST_F(SmallVisualsTest, ACameraSwitchedOnJoinsTheReducedPicture)
{
    engine::GameObject* owner = Make("RenderTargetCamera");
    // Kept off until the test flag is set, so the flag is already in place when the component is
    // first enabled. The step after that gives it a frame before its target is asked for.
    owner->SetActive(false);
    owner->AddComponent<RenderTargetCamera>()->test = true; // a half-size picture
    owner->SetActive(true);
    engine::Engine::Step();
    ASSERT_TRUE(RenderTargetCamera::instance && RenderTargetCamera::instance->GetTarget());

    engine::GameObject* view = Make("View");
    auto* camera = view->AddComponent<engine::Camera>();
    // The camera is added first because this component acts on it as soon as it is enabled, which
    // is why the target is checked without a step.
    view->AddComponent<SetRenderTargetOnEnable>();
    EXPECT_EQ(camera->targetTexture(), RenderTargetCamera::instance->GetTarget());
    // Cleared by hand, so the last check cannot pass on the target left from the first enable.
    camera->SetTargetTexture(nullptr);
    view->SetActive(false);
    view->SetActive(true);
    EXPECT_EQ(camera->targetTexture(), RenderTargetCamera::instance->GetTarget()) << "again on every enable";
}

// Sums the differences of the three colour channels, from 0 for equal colours to 765 for black
// against white; alpha is ignored. The panel and letter colours below are 207 + 135 + 63 = 405
// apart, so no pixel can count as both.
int Distance(engine::Color32 a, engine::Color32 b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Off-screen: a running sign moves between frames, and a billboard shows
// the theme's logo (its panel and its letters).
TEST_F(SmallVisualsTest, ARunningSignMovesAndTheBillboardShowsTheLogo)
{
    constexpr int W = 160, H = 120;
    engine::Window* window = OffscreenWindow(W, H);
    if (!window)
        GTEST_SKIP() << "no GL context";
    ThemeInfo::SetTheme(KorvanThemeInfo::SanFrancisco);
    ASSERT_NE(ShippedController(), nullptr);
    // Without sky and fog the background is the plain clear colour and the panels keep the colours
    // that the pixel counts look for.
    engine::RenderSettings::Current().skybox = nullptr;
    engine::RenderSettings::Current().fog = false;

    // The camera at the origin looking along +z: the sign fills the upper
    // half of the view, the billboard the lower half.
    engine::GameObject* eye = Make("Eye");
    auto* cam = eye->AddComponent<engine::Camera>();
    cam->clearFlags = engine::Camera::ClearFlags::SolidColor;
    // Full blue lets the count below tell the sign from the background by the blue channel alone.
    cam->backgroundColor = engine::Color(0.0f, 0.0f, 1.0f, 1.0f);
    eye->SetTag("MainCamera");
    // At 0.3 up and 1.2 away the sign lies 0.25 above the view axis per unit of depth, and the
    // billboard's -0.9 at 3 away lies 0.3 below it. The half turn makes both face the camera.
    engine::GameObject* sign = Panel("Ticker", "Ticker", {0.0f, 0.3f, 1.2f}, {0, 180, 0});
    sign->SetActive(false);
    sign->AddComponent<GetScrollMaterial>()->materialIndex = 1;
    sign->SetActive(true);
    engine::GameObject* board = Panel("Billboard", "Billboard", {0.0f, -0.9f, 3.0f}, {0, 180, 0});
    board->AddComponent<LogoSwapper>();

    DrawInto(*window, W, H);
    auto first = CaptureFrame(*window);
    ASSERT_TRUE(first);
    // Half a second of game time later.
    for (int i = 0; i < 30; ++i)
        engine::Engine::Step();
    DrawInto(*window, W, H);
    auto second = CaptureFrame(*window);
    ASSERT_TRUE(second);

    int sign_pixels = 0, moved = 0;
    // Rows count from the bottom, so this band is in the upper half: rows 84 to 95 and columns 40
    // to 119, or 960 pixels. More than 864 of them must be darker in blue than the background.
    for (int y = H * 3 / 4 - 6; y < H * 3 / 4 + 6; ++y)
        for (int x = W / 4; x < W * 3 / 4; ++x) {
            const engine::Color32 a = first->GetPixel(x, y), b = second->GetPixel(x, y);
            sign_pixels += a.b < 128;
            moved += Distance(a, b) > 60;
        }
    EXPECT_GT(sign_pixels, (W / 2) * 12 * 9 / 10) << "the sign fills the band";
    EXPECT_GT(moved, 40) << "its running lights moved";

    const engine::Color32 panel{0x23, 0x2B, 0x3A, 255}, letters{0xF2, 0xB2, 0x79, 255};
    int onPanel = 0, onLetters = 0;
    // Rows 22 to 37 over the same 80 columns give 1280 pixels. The limits below ask for only a
    // part of them, as the logo need not fill the band.
    for (int y = H / 4 - 8; y < H / 4 + 8; ++y)
        for (int x = W / 4; x < W * 3 / 4; ++x) {
            onPanel += Distance(second->GetPixel(x, y), panel) < 30;
            onLetters += Distance(second->GetPixel(x, y), letters) < 40;
        }
    EXPECT_GT(onPanel, 200);
    EXPECT_GT(onLetters, 60);
}

} // namespace
} // namespace korvan
