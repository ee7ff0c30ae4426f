// The replay viewer and photo mode's screen from their shipped layouts,
// driven through the pointer and the gamepad keys.
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Templates.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "platform/CrashReportSdk.h"
#include "platform/Toast.h"
#include "replay/KorvanReplayManager.h"
#include "replay/ScreenShotCameraController.h"
#include "screens/ReplayScreen.h"
#include "screens/ScreenshotScreen.h"
#include "ui/ZindleStandaloneInputModule.h"
#include "ScreenTestSupport.h"

namespace {

using korvan::KorvanReplayManager;
using korvan::ReplayScreen;
using korvan::ScreenshotScreen;

class ReplayScreens : public screenstest::ScreensFixture {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        engine::Screen::SetSize(1280, 720);
        auto* canvasObject = engine::GameObject::Create("Canvas");
        canvasObject->AddComponent<engine::RectTransform>();
        canvas = canvasObject->AddComponent<engine::Canvas>();
        canvasObject->AddComponent<engine::GraphicRaycaster>();
        auto* es = engine::GameObject::Create("EventSystem");
        es->AddComponent<engine::EventSystem>();
        es->AddComponent<korvan::ZindleStandaloneInputModule>()->forceModuleActive = true;
    }
    void TearDown() override
    {
        ScreensFixture::TearDown();
        engine::Screen::Reset();
        engine::Templates::Clear();
    }
    engine::GameObject* FromLayout(const char* name) { return CopyLayout(name, canvas->transform()); }
    engine::Canvas* canvas = nullptr;
};

TEST_F(ReplayScreens, TheViewerSkipsOnceTakesPhotosAndShowsEachNoteWhileShown)
{
    engine::GameObject* go = FromLayout("Replay");
    ReplayScreen* viewer = go->GetComponent<ReplayScreen>();
    ASSERT_TRUE(viewer);
    int ends = 0, photos = 0;
    viewer->endPlayback = [&] { ++ends; };
    viewer->screenshotMode = [&] { ++photos; };
    go->SetActive(true);
    Step();
    ASSERT_TRUE(viewer->skipBtn && viewer->screenshotButton && viewer->feedback && viewer->feedbackText);
    EXPECT_FALSE(viewer->feedback->activeSelf());

    // Two notes in a row: each is shown with its own text.
    KorvanReplayManager::OnFeedback.Invoke("Replay");
    EXPECT_TRUE(viewer->feedback->activeSelf());
    EXPECT_EQ(viewer->feedbackText->text(), "Replay");
    KorvanReplayManager::OnFeedback.Invoke("Second");
    EXPECT_EQ(viewer->feedbackText->text(), "Second");

    Click(go, "Screenshot");
    EXPECT_EQ(photos, 1);
    Click(go, "Buttons/Skip");
    EXPECT_EQ(ends, 1);
    // Ending is once per playback.
    viewer->OnSkipClicked();
    PressKey(engine::KeyCode::Escape);
    EXPECT_EQ(ends, 1);

    // Hidden, it hears no notes; shown again, the menu key skips the next playback.
    go->SetActive(false);
    EXPECT_TRUE(KorvanReplayManager::OnFeedback.Empty());
    go->SetActive(true);
    EXPECT_FALSE(KorvanReplayManager::OnFeedback.Empty());
    PressKey(engine::KeyCode::Menu);
    EXPECT_EQ(ends, 2);
    go->SetActive(false);
}

TEST_F(ReplayScreens, PhotoModeWithoutARendererTellsThePlayerAndKeepsShareOff)
{
    platform::android::widget::Toast::ClearShownToasts();
    engine::GameObject* go = FromLayout("Screenshot");
    ScreenshotScreen* photo = go->GetComponent<ScreenshotScreen>();
    ASSERT_TRUE(photo);
    int left = 0;
    photo->leave = [&] { ++left; };
    go->SetActive(true);
    Step(3);
    ASSERT_TRUE(photo->cameraButton && photo->shareButton && photo->discardButton && photo->backButton);
    // A rig of its own when the scene has none, shown while the screen is.
    ASSERT_TRUE(photo->screenshotSystem);
    EXPECT_TRUE(photo->screenshotSystem->activeSelf());
    ASSERT_TRUE(korvan::ScreenShotCameraController::Instance);
    // The live view is drawn into the preview area only.
    const engine::Rect preview = photo->GetPreviewRect();
    const glm::vec4 r = korvan::ScreenShotCameraController::Instance->cam->rect;
    EXPECT_NEAR(r.z * 1280.0f, preview.width, 1.0f);
    EXPECT_NEAR(r.w * 720.0f, preview.height, 1.0f);
    EXPECT_TRUE(photo->InputInsidePreviewRect(preview.center()));
    EXPECT_FALSE(photo->InputInsidePreviewRect({2.0f, 2.0f}));
    // The shipped preview, 520 square and lifted 40 above the middle of a
    // 1280 x 720 screen, measured from the top left: 60 below the top edge.
    EXPECT_NEAR(preview.x, 380.0f, 0.5f);
    EXPECT_NEAR(preview.y, 60.0f, 0.5f);
    EXPECT_NEAR(preview.width, 520.0f, 0.5f);
    EXPECT_NEAR(preview.height, 520.0f, 0.5f);
    // The live view is drawn where the preview stands (140 above the
    // bottom edge), and the pointer, counted from the bottom, grabs it there.
    EXPECT_NEAR(r.x * 1280.0f, 380.0f, 0.5f);
    EXPECT_NEAR(r.y * 720.0f, 140.0f, 0.5f);
    EXPECT_TRUE(photo->InputInsidePreviewRect({390.0f, 650.0f})) << "near the preview's top";
    EXPECT_FALSE(photo->InputInsidePreviewRect({390.0f, 100.0f})) << "under the preview, over the buttons";

    EXPECT_FALSE(photo->shareButton->gameObject()->activeSelf());
    Click(go, "Buttons/Camera");
    Step(3);
    EXPECT_FALSE(ScreenshotScreen::takingShot);
    EXPECT_FALSE(ScreenshotScreen::shareState) << "no picture, nothing to share";
    EXPECT_FALSE(photo->shareButton->gameObject()->activeSelf());
    EXPECT_TRUE(photo->cameraButton->gameObject()->activeSelf());
    const auto toasts = platform::android::widget::Toast::ShownToasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text.rfind("Error: ", 0), 0u);
    EXPECT_EQ(toasts[0].duration, platform::android::widget::Toast::LENGTH_LONG);
    ASSERT_FALSE(platform::CrashReportSdk::queue().records().empty()) << "the failure reaches the crash reporter";
    EXPECT_EQ(platform::CrashReportSdk::queue().records().back()["kind"], "exception");

    // While a picture waits, the back key discards it; otherwise it leaves.
    photo->SetButtonsReadyToShare(true);
    PressKey(engine::KeyCode::Escape);
    EXPECT_FALSE(ScreenshotScreen::shareState);
    EXPECT_EQ(left, 0);
    PressKey(engine::KeyCode::Escape);
    EXPECT_EQ(left, 1);
    Click(go, "Back");
    EXPECT_EQ(left, 2);
    go->SetActive(false);
    EXPECT_FALSE(photo->screenshotSystem->activeSelf()) << "the rig hides with the screen";
}

TEST(ScreenshotShareText, TheDefaultNamesTheGameTheHandleAndThePage)
{
    const std::string text = ScreenshotScreen::ShareText();
    EXPECT_NE(text.find("#WobboKorvan action shot"), std::string::npos) << text;
    EXPECT_NE(text.find(ScreenshotScreen::socialMediaHandle + ".\n" + ScreenshotScreen::webPageAddress),
              std::string::npos)
        << text;
}

} // namespace
