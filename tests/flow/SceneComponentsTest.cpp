// The small scene components of the core: the keep-alive marker, the tap
// target in the world and the overlay.
#include <gtest/gtest.h>

#include "flow/ClickableObject.h"
#include "flow/DeviceIdentifier.h"
#include "flow/DontUnload.h"
#include "engine/base/Time.h"
#include "engine/render/QualitySettings.h"
#include "engine/scene/Object.h"
#include "ui/RenderTargetCamera.h"
#include "flow/GlobalUI.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/PhysicsTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Screen.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

namespace korvan {
namespace {

// Adds to the physics fixture the clean-up of engine-wide state that a test here may set, the
// input source and the screen size, so that neither carries over into the next test.
class SceneComponentsTest : public physicstest::PhysicsFixture {
protected:
    void TearDown() override
    {
        // The engine holds only a pointer to an input that is a local of the test body, so it is
        // cleared before the base teardown runs.
        engine::Engine::SetInput(nullptr);
        engine::Screen::Reset();
        PhysicsFixture::TearDown();
    }
};

TEST_F(SceneComponentsTest, APressOnTheColliderClicksAndAPressBesideItDoesNot)
{
    // The size is fixed before any point is projected, since the screen points below depend on it.
    engine::Screen::SetSize(320, 240);
    engine::GameObject* cam = engine::GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::Camera>();
    cam->transform()->SetPosition({0.0f, 0.0f, -10.0f});
    engine::GameObject* box = Box("Sign", {0.0f, 0.0f, 0.0f}, glm::vec3(2.0f));
    auto* clickable = box->AddComponent<ClickableObject>();
    // A second box without a ClickableObject: the press beside the sign is aimed at its centre,
    // and must not count for the sign.
    Box("Other", {6.0f, 0.0f, 0.0f}, glm::vec3(2.0f));
    int clicks = 0;
    clickable->onClick.Subscribe([&clicks] { ++clicks; });

    const glm::vec3 centre = cam->GetComponent<engine::Camera>()->WorldToScreenPoint({0.0f, 0.0f, 0.0f});
    const glm::vec3 beside = cam->GetComponent<engine::Camera>()->WorldToScreenPoint({6.0f, 0.0f, 0.0f});
    engine::ScriptedInput input;
    engine::Engine::SetInput(&input);
    // Each press is held over several frames, 1 to 3 on the sign and 5 to 7 beside it, and the ten
    // frames run below cover both releases. Counting held frames instead of presses would give
    // more than one click.
    input.AtFrame(1).MouseMove(centre).MouseDown(0).AtFrame(3).MouseUp(0);
    input.AtFrame(5).MouseMove(beside).MouseDown(0).AtFrame(7).MouseUp(0);
    Run(10);
    // Once per press, not per frame held.
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(clickable->Hits(centre));
    EXPECT_FALSE(clickable->Hits(beside));
}

TEST_F(SceneComponentsTest, TheOverlayIsKnownWhileItLivesAndShowsItsLoadingIndicator)
{
    EXPECT_FALSE(GlobalUI::hasInstance());
    engine::GameObject* overlay = engine::GameObject::Create("GlobalUI");
    engine::GameObject* loading = engine::GameObject::Create("Loading");
    // It starts hidden, so that ShowLoading(true) has a change to show.
    loading->SetActive(false);
    auto* ui = overlay->AddComponent<GlobalUI>();
    ui->loading = loading;
    EXPECT_EQ(GlobalUI::Instance, ui);
    ui->ShowLoading(true);
    EXPECT_TRUE(loading->activeSelf());
    ui->ShowLoading(false);
    EXPECT_FALSE(loading->activeSelf());
    engine::Object::Destroy(overlay);
    // The instance is checked only after a frame has run, which lets the destruction take effect.
    Run(1);
    EXPECT_FALSE(GlobalUI::hasInstance());
}

TEST_F(SceneComponentsTest, AMarkedObjectOutlivesASceneLoad)
{
    engine::SceneManager::RegisterScene(0, "First", [](engine::Scene&) {
        engine::GameObject::Create("Kept")->AddComponent<DontUnload>();
        engine::GameObject::Create("Dropped");
    });
    // The second scene creates nothing, so a "Kept" found after its load can only be the one made
    // by the first.
    engine::SceneManager::RegisterScene(1, "Second", [](engine::Scene&) {});
    engine::SceneManager::LoadScene(0);
    Run(2);
    // Shows that the first scene was really built; otherwise the absence of "Dropped" at the end
    // would prove nothing.
    ASSERT_NE(engine::GameObject::Find("Kept"), nullptr);
    engine::SceneManager::LoadScene(1);
    Run(2);
    EXPECT_NE(engine::GameObject::Find("Kept"), nullptr);
    EXPECT_EQ(engine::GameObject::Find("Dropped"), nullptr);
}

// The quality table applies only where the scene has its render-scale
// manager (the render-target camera); an unknown level changes nothing.
TEST_F(SceneComponentsTest, TheQualityLevelNeedsTheRenderTargetCamera)
{
    // Known starting values that differ from the medium level's 30 frames and 0.8 bias, so an
    // applied level can be told from a refused one.
    engine::Time::SetTargetFrameRate(60);
    engine::QualitySettings::SetLodBias(1.0f);
    EXPECT_FALSE(DeviceIdentifier::SetQualityLevel(DeviceIdentifier::MID_QUALITY));
    EXPECT_EQ(engine::Time::TargetFrameRate(), 60);
    engine::GameObject* manager = engine::GameObject::Create("RenderScaleManager");
    manager->AddComponent<RenderTargetCamera>();
    EXPECT_TRUE(DeviceIdentifier::SetQualityLevel(DeviceIdentifier::MID_QUALITY));
    EXPECT_EQ(engine::Time::TargetFrameRate(), 30);
    EXPECT_FLOAT_EQ(engine::QualitySettings::lodBias(), 0.8f);
    // With the camera present, the refusal is due to the level alone, and the 30 set before stays.
    EXPECT_FALSE(DeviceIdentifier::SetQualityLevel(7));
    EXPECT_EQ(engine::Time::TargetFrameRate(), 30);
    engine::Object::Destroy(manager);
    // The frame rate and bias are global, so they are put back for later tests.
    engine::Time::SetTargetFrameRate(60);
    engine::QualitySettings::SetLodBias(1.0f);
}

} // namespace
} // namespace korvan
