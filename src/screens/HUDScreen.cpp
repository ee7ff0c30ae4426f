#include "screens/HUDScreen.h"

#include "replay/ReplayManager.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EngineSystem.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "core/GameData.h"
#include "core/SessionTally.h"
#include "engine/animation/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "screens/PauseScreen.h"
#include "screens/ScreenServices.h"
#include "ui/Gamepad.h"
#include "ui/RectTransformExtension.h"
#include "ui/Translation.h"
#include "ui/TweenSet.h"

namespace korvan {

namespace {
const bool HUDScreenRegistered = (engine::ComponentRegistry::Register<HUDScreen>("HUDScreen"), true);
}

engine::Event<std::string> HUDScreen::onFeedback;
HUDScreen* HUDScreen::instance = nullptr;
engine::Hook<std::optional<HUDScreen::GhostView>()> HUDScreen::ghostRace;

namespace {

engine::GameObject* ChildObject(engine::Transform* root, std::string_view path)
{
    engine::Transform* t = root->Find(path);
    return t ? t->gameObject() : nullptr;
}

engine::Text* FirstText(engine::GameObject* go)
{
    return go ? go->GetComponentInChildren<engine::Text>(true) : nullptr;
}

// The marker's step after every LateUpdate of the frame.
class GhostMarkerStep final : public engine::EngineSystem {
public:
    explicit GhostMarkerStep(HUDScreen& hud) : hud_(hud) {}
    void OnLateUpdate() override { hud_.FollowGhost(); }

private:
    HUDScreen& hud_;
};

} // namespace

HUDScreen::HUDScreen() : markerStep_(std::make_unique<GhostMarkerStep>(*this)) {}

HUDScreen::~HUDScreen()
{
    engine::Engine::RemoveSystem(markerStep_.get());
}

void HUDScreen::Awake()
{
    instance = this;
    engine::Transform* root = transform();
    if (auto* feedback = ChildObject(root, "Feedback")) {
        feedbackTextAnimator = feedback->GetComponent<engine::Animator>();
        feedbackText = FirstText(feedback);
    }
    if (auto* toast = ChildObject(root, "MissionToastie")) {
        toastieTextAnimator = toast->GetComponent<engine::Animator>();
        toastieTextTitle = FirstText(ChildObject(toast->transform(), "Header"));
        toastieTextDesc = FirstText(ChildObject(toast->transform(), "Body"));
    }
    ghostMarker = ChildObject(root, "GhostMarker");
    if (ghostMarker) {
        ghostMarker->SetActive(false);
        ghostMarkerText = FirstText(ChildObject(ghostMarker->transform(), "Text"));
    }
    // (It hid itself when made.)
    recordingMarker = ChildObject(root, "Recording");
    tutorialRoot = ChildObject(root, "Tutorial/TextBG");
    tutorialText = FirstText(ChildObject(root, "Tutorial/TextBG/Text"));
    tutorialAnimatorObject = ChildObject(root, "Tutorial");
    for (size_t i = 0; i < CRASH_EFFECT_NAMES.size(); ++i)
        crashEffectObjs[i] = ChildObject(root, std::string("CrashEffect/Icons/") + CRASH_EFFECT_NAMES[i]);
    if (auto* pause = ChildObject(root, "Pause")) {
        if (auto* button = pause->GetComponent<engine::Button>())
            button->onClick().AddListener([this] { Pause(); });
    }
    if (auto* photo = ChildObject(root, "Screenshot")) {
        if (auto* button = photo->GetComponent<engine::Button>())
            button->onClick().AddListener([] {
                if (ScreenServices::current)
                    ScreenServices::current->ScreenshotMode();
            });
    }
}

void HUDScreen::OnDestroy()
{
    engine::Engine::RemoveSystem(markerStep_.get());
    if (instance == this)
        instance = nullptr;
}

engine::Animator* HUDScreen::tutorialAnimator() const
{
    return tutorialAnimatorObject ? tutorialAnimatorObject->GetComponent<engine::Animator>() : nullptr;
}

TweenSet* HUDScreen::Widgets()
{
    if (!widgets_)
        widgets_ = gameObject()->GetComponent<TweenSet>();
    return widgets_;
}

TweenSet* HUDScreen::Logo()
{
    if (!logo_) {
        if (auto* go = ChildObject(transform(), "Logo"))
            logo_ = go->GetComponent<TweenSet>();
    }
    return logo_;
}

void HUDScreen::ShowWidgets(bool show, bool immediate)
{
    if (TweenSet* w = Widgets()) {
        if (immediate)
            w->SetShownImmediate(show);
        else
            w->SetShown(show, nullptr);
    }
}

void HUDScreen::StartCinematicMode()
{
    if (blackbars)
        blackbars->ShowImmediate();
}

void HUDScreen::EndCinematicMode()
{
    if (blackbars)
        blackbars->Hide();
}

bool HUDScreen::isCinematicMode() const
{
    return blackbars && blackbars->isShown();
}

void HUDScreen::InitTutorial()
{
    if (tutorialAnimatorObject)
        tutorialAnimatorObject->SetActive(true);
    ShowWidgets(false, true);
    if (tutorialText)
        tutorialText->SetText("");
    if (tutorialRoot)
        tutorialRoot->SetActive(false);
}

void HUDScreen::SkipTutorial()
{
    if (tutorialAnimatorObject)
        tutorialAnimatorObject->SetActive(false);
}

void HUDScreen::SetTutorialText(const std::string& text)
{
    if (tutorialRoot)
        tutorialRoot->SetActive(true);
    if (tutorialText)
        tutorialText->SetText(text);
}

void HUDScreen::CompleteTutorial()
{
    ShowWidgets(true, false);
    if (tutorialAnimatorObject)
        tutorialAnimatorObject->SetActive(false);
    if (tutorialText)
        tutorialText->SetText("");
}

void HUDScreen::ShowLogo(bool show, bool immediate)
{
    if (TweenSet* l = Logo()) {
        if (immediate)
            l->SetShownImmediate(show);
        else
            l->SetShown(show, nullptr);
    }
}

void HUDScreen::UpdateCrashEffectDisplay(int index)
{
    for (size_t i = 0; i < crashEffectObjs.size(); ++i) {
        if (crashEffectObjs[i])
            crashEffectObjs[i]->SetActive(static_cast<int>(i) == index);
    }
}

void HUDScreen::DisplayFeedbackText(const std::string& text)
{
    if (!feedbackText)
        return;
    feedbackText->SetText(text);
    feedbackText->gameObject()->SetActive(true);
    if (feedbackTextAnimator) {
        feedbackTextAnimator->gameObject()->SetActive(true);
        feedbackTextAnimator->SetTrigger("Reset");
    }
}

void HUDScreen::MissionCompleted(const MissionsSystem::Notice& stub)
{
    if (!stub)
        return;
    if (toastieTextTitle)
        toastieTextTitle->SetText(stub->title());
    if (toastieTextDesc)
        toastieTextDesc->SetText(stub->desc());
    if (toastieTextAnimator) {
        toastieTextAnimator->gameObject()->SetActive(true);
        toastieTextAnimator->SetTrigger("Reset");
    }
}

float HUDScreen::GhostMarkerLift(float distance, float yOffset)
{
    return std::clamp(yOffset - distance, 10.0f, std::max(10.0f, yOffset));
}

void HUDScreen::GhostMarkerLogic(const glm::vec3& ghostHead, const glm::vec3& player, const glm::vec2& ghostCanvasPoint)
{
    if (!ghostMarker)
        return;
    bool ahead = ghostHead.z > player.z;
    if (ghostMarker->activeSelf() != ahead) {
        ghostMarker->SetActive(ahead);
        if (ahead)
            SessionTally::Add("ghost-marker.shown");
    }
    if (!ahead)
        return;
    float d = glm::distance(ghostHead, player);
    if (ghostMarkerText)
        ghostMarkerText->SetText(Translation::FormatText("{0:F0}", {d}));
    if (auto* rect = ghostMarker->GetComponent<engine::RectTransform>())
        rect->SetAnchoredPosition(ghostCanvasPoint + glm::vec2(0.0f, GhostMarkerLift(d, ghostMarkerYOfset)));
}

void HUDScreen::GhostMarkerLogic(const GhostView& view)
{
    // The canvas the HUD is drawn on; its rectangle's pivot is the origin
    // of the marker's position (the marker is anchored at its middle).
    engine::Canvas* canvas = GetComponentInParent<engine::Canvas>(true);
    if (canvas)
        canvas = canvas->rootCanvas();
    const auto* canvasRect = canvas ? canvas->GetComponent<engine::RectTransform>() : nullptr;
    if (!canvasRect || view.viewportPoint.z <= 0.0f) {
        HideGhostMarker();
        return;
    }
    glm::vec3 p = RectTransformExtension::WorldToCanvasPosition(*canvasRect, view.viewportPoint);
    // The marker is anchored at the middle of the HUD's rectangle, which the
    // device's safe-area margins may move off the canvas's middle.
    if (const auto* parent = ghostMarker->transform()->parent()) {
        if (const auto* area = parent->gameObject()->GetComponent<engine::RectTransform>()) {
            const auto c = area->GetWorldCorners();
            const float scale = std::max(canvas->transform()->lossyScale().x, 1e-6f);
            p -= ((c[0] + c[2]) * 0.5f - canvas->transform()->position()) / scale;
        }
    }
    GhostMarkerLogic(view.ghostHead, view.player, {p.x, p.y});
}

void HUDScreen::FollowGhost()
{
    // While a ghost is raced the marker follows it.
    if (!isActiveAndEnabled() || !ghostRace)
        return;
    if (const std::optional<GhostView> view = ghostRace.Invoke())
        GhostMarkerLogic(*view);
    else
        HideGhostMarker();
}

void HUDScreen::HideGhostMarker()
{
    if (ghostMarker && ghostMarker->activeSelf())
        ghostMarker->SetActive(false);
}

void HUDScreen::Pause()
{
    if (pauseScreen && !pauseScreen->gameObject()->activeSelf()) {
        UIScreen::CountOpened(*pauseScreen);
        pauseScreen->gameObject()->SetActive(true);
    }
    if (ScreenServices::current)
        ScreenServices::current->Pause(true);
}

void HUDScreen::Enabled()
{
    engine::Engine::AddSystem(markerStep_.get());
    feedbackToken_ = onFeedback.Subscribe([this](std::string text) { DisplayFeedbackText(text); });
    toastToken_ = MissionsSystem::onMissionCompleteToastie.Subscribe(
        [this](MissionsSystem::Notice stub) { MissionCompleted(stub); });
    if (GameData::IsLoaded()) {
        if (GameData::GetFlag(GameData::GameFlag::ViewedHowToPlay) || replayActive)
            SkipTutorial();
        else
            InitTutorial();
    }
}

void HUDScreen::OnDisable()
{
    engine::Engine::RemoveSystem(markerStep_.get());
    onFeedback.Unsubscribe(feedbackToken_);
    MissionsSystem::onMissionCompleteToastie.Unsubscribe(toastToken_);
    feedbackToken_ = toastToken_ = 0;
}

void HUDScreen::Update()
{
    // The screen recorder's marker while it records.
    if (recordingMarker && recordingMarker->activeSelf() != ReplayManager::isRecording())
        recordingMarker->SetActive(ReplayManager::isRecording());
    bool pauseOpen = pauseScreen && pauseScreen->gameObject()->activeSelf();
    if (!pauseOpen && (Gamepad::GetButtonDown(Gamepad::BACK) || Gamepad::GetButtonDown(Gamepad::MENU)))
        Pause();
}

} // namespace korvan
