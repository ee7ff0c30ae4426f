/*
 * Finds the screen's child objects when it wakes and leaves null whatever the scene lacks, so
 * later uses test the pointer first. Enabling the screen opens a fresh playback: the skip latch is
 * cleared and a subscription to the replay controller's notes begins, which lasts until the screen
 * is disabled. The Skip button and the gamepad both lead to OnSkipClicked, which locks the screen
 * and calls `endPlayback` once per enabling.
 */
#include "screens/ReplayScreen.h"

#include "engine/animation/Animator.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "replay/KorvanReplayManager.h"
#include "ui/Gamepad.h"

namespace korvan {

namespace {

// The comma expression makes the constant true whatever Register returns; the registration itself
// runs as a side effect of static initialisation.
const bool ReplayScreenRegistered = (engine::ComponentRegistry::Register<ReplayScreen>("ReplayScreen"), true);

engine::Button* ButtonAt(engine::Transform* root, std::string_view path)
{
    engine::Transform* t = root->Find(path);
    return t ? t->gameObject()->GetComponent<engine::Button>() : nullptr;
}

} // namespace

void ReplayScreen::Awake()
{
    skipBtn = ButtonAt(transform(), "Buttons/Skip");
    screenshotButton = ButtonAt(transform(), "Screenshot");
    if (engine::Transform* node = transform()->Find("Feedback")) {
        feedback = node->gameObject();
        feedbackTextAnimator = feedback->GetComponent<engine::Animator>();
        feedbackText = feedback->GetComponentInChildren<engine::Text>(true);
    }
    if (skipBtn)
        skipBtn->onClick().AddListener([this] { OnSkipClicked(); });
    // `screenshotMode` is tested at the click, not here, so the run may install or replace it
    // after Awake.
    if (screenshotButton)
        screenshotButton->onClick().AddListener([this] {
            if (screenshotMode)
                screenshotMode();
        });
}

void ReplayScreen::Enabled()
{
    skipped_ = false;
    EnableInteraction(true);
    if (skipBtn)
        Gamepad::SetFirstButtonForNavigation(skipBtn);
    // Dropping the old token first keeps a single subscription if the screen is enabled twice
    // without a disable between; otherwise a note would be handled twice. The handler captures
    // `this`, so it must not outlive the screen.
    KorvanReplayManager::OnFeedback.Unsubscribe(feedbackToken_);
    feedbackToken_ = KorvanReplayManager::OnFeedback.Subscribe([this](const std::string& text) {
        DisplayFeedbackText(text);
    });
}

void ReplayScreen::OnDisable()
{
    KorvanReplayManager::OnFeedback.Unsubscribe(feedbackToken_);
    feedbackToken_ = 0;
}

void ReplayScreen::Update()
{
    if (Gamepad::GetButtonDown(Gamepad::BACK) || Gamepad::GetButtonDown(Gamepad::MENU))
        OnSkipClicked();
}

void ReplayScreen::OnSkipClicked()
{
    // One end per playback: a second press while the game over comes changes nothing.
    if (skipped_)
        return;
    // Latched before `endPlayback` is called, so a skip raised from inside that callback returns
    // at the test above.
    skipped_ = true;
    EnableInteraction(false);
    if (endPlayback)
        endPlayback();
}

void ReplayScreen::DisplayFeedbackText(const std::string& text)
{
    if (!feedbackText)
        return;
    // The text is replaced before the object is activated, so a hidden line does not reappear with
    // its previous note.
    feedbackText->SetText(text);
    if (feedback)
        feedback->SetActive(true);
    if (feedbackTextAnimator)
        feedbackTextAnimator->SetTrigger("Reset");
}

} // namespace korvan
