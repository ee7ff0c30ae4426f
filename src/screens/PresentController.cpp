/*
 * Shows the present box in its states and finds out when its opening is over. With a usable
 * animator and an AE_CallEvent on the same object, the clip's event calls OpenEnded; otherwise
 * Update times the opening and calls it. OpenEnded then passes the news to onOpenEnded unless the
 * clip's own message does so.
 */
#include "screens/PresentController.h"

#include "engine/animation/Animator.h"
#include "engine/base/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "ui/AE_CallEvent.h"
#include "ui/AE_SendMessage.h"

namespace korvan {

namespace {
const bool PresentControllerRegistered =
    (engine::ComponentRegistry::Register<PresentController>("PresentController"), true);
}

void PresentController::Awake()
{
    animator_ = GetComponent<engine::Animator>();
    if (animator_ && !animator_->hasController())
        animator_ = nullptr;
    openEnd_ = animator_ ? GetComponent<AE_CallEvent>() : nullptr;
    if (openEnd_)
        openEndToken_ = openEnd_->onCalled.Subscribe([this] { OpenEnded(); });
    else
        animator_ = nullptr; // nothing would report the animation's end
    // The clip's end tells the screen itself when it has someone to tell.
    const AE_SendMessage* message = animator_ ? GetComponent<AE_SendMessage>() : nullptr;
    clipReportsEnd_ = message && message->reciever && !message->message.empty();
}

void PresentController::OnDestroy()
{
    if (openEnd_)
        openEnd_->onCalled.Unsubscribe(openEndToken_);
}

void PresentController::OpenEnded()
{
    if (state != State::Opening || openTimer_ < 0.0f)
        return;
    // A box without an animator stays in Opening until its owner calls SetState, and this value
    // keeps Update from reporting the end a second time meanwhile.
    openTimer_ = -1e9f; // once
    if (animator_)
        SetState(State::Opened);
    if (!clipReportsEnd_ && onOpenEnded)
        onOpenEnded();
}

void PresentController::Show(const char* child, bool on)
{
    if (engine::Transform* t = transform()->Find(child))
        t->gameObject()->SetActive(on);
}

void PresentController::SetState(State s)
{
    state = s;
    switch (s) {
    case State::Opening:
        openTimer_ = 0.0f;
        if (animator_) {
            // A Reset still waiting from Idle would compete with Open, so it is withdrawn first;
            // Idle does the reverse.
            animator_->ResetTrigger("Reset");
            animator_->SetTrigger("Open");
        }
        break;
    case State::Idle:
        if (animator_) {
            animator_->ResetTrigger("Open");
            animator_->SetTrigger("Reset");
        }
        Show("Lid", true);
        Show("Sparkles", true);
        Show("Burst", false);
        Show("Key", false);
        Show("Hint", true);
        break;
    case State::Opened:
        Show("Lid", false);
        Show("Sparkles", false);
        Show("Burst", true);
        Show("Hint", false); // the prize label takes its place
        opened = true;
        break;
    case State::Closed: break;
    }
}

void PresentController::EnableKey(bool on)
{
    Show("Key", on);
}

void PresentController::Update()
{
    // With an animator the end comes from the clip; the timer serves the plain box and fires once
    // 0.8 seconds of real time have passed.
    if (state != State::Opening || animator_)
        return;
    openTimer_ += engine::Time::UnscaledDeltaTime();
    if (openTimer_ >= OPEN_TIME)
        OpenEnded();
}

} // namespace korvan
