/*
 * Polls for a save error and, on the first one found, counts it, logs it and shows it in a red
 * band. Create leaves the overlay hidden, and once shown_ is set Update only runs the hide
 * countdown and never polls again. The component sits on the holder while only the child overlay
 * is switched off, so hiding the band does not stop Update.
 */
#include "flow/SaveFailureNotice.h"

#include "core/GameData.h"
#include "core/SessionTally.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "flow/RunOverlays.h"

namespace korvan {

SaveFailureNotice* SaveFailureNotice::Create(engine::Transform* parent)
{
    engine::GameObject* holder = engine::GameObject::Create("SaveFailureNotice", parent);
    auto* notice = holder->AddComponent<SaveFailureNotice>();
    engine::GameObject* overlay = engine::GameObject::Create("Overlay", holder->transform());
    overlay->AddComponent<engine::RectTransform>();
    auto* canvas = overlay->AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(1002);
    canvas->SetReferenceResolution({1280.0f, 720.0f});
    engine::GameObject* band = RunOverlays::Panel("Band", overlay->transform(), {0.5f, 0.92f}, {1100.0f, 70.0f},
                                                  engine::Color(0.55f, 0.05f, 0.05f, 0.9f));
    notice->text_ = RunOverlays::Label("Text", band->transform(), 24);
    notice->overlay_ = overlay;
    overlay->SetActive(false);
    return notice;
}

std::string SaveFailureNotice::Message(const std::string& error)
{
    return "Your progress could not be saved: " + error;
}

void SaveFailureNotice::Update()
{
    // Unscaled time keeps both countdowns running while the game's time scale is zero.
    const float dt = engine::Time::UnscaledDeltaTime();
    if (shown_) {
        // Once the countdown reaches zero or less the first test fails, so the overlay is switched
        // off a single time.
        if (untilHide_ > 0.0f && (untilHide_ -= dt) <= 0.0f && overlay_)
            overlay_->SetActive(false);
        return;
    }
    if ((untilPoll_ -= dt) > 0.0f)
        return;
    untilPoll_ = POLL_SECONDS;
    const std::string error = GameData::LastSaveError();
    if (error.empty())
        return;
    shown_ = true;
    untilHide_ = SHOW_SECONDS;
    SessionTally::Add("save-failed");
    engine::Log::Error("save: " + error);
    if (text_)
        text_->SetText(Message(error));
    if (overlay_)
        overlay_->SetActive(true);
}

} // namespace korvan
