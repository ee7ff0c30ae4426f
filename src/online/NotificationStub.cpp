/*
 * Drives one notification tab from appearing to being free again. Show stores the note's id and
 * activates the object, and OnNotificationUpdated fills it from the store, fetching the picture
 * asynchronously. Selecting, dismissing or an outside removal ends in OnNotificationRemoved, which
 * clears the id and either plays the dismiss animation or frees the slot directly. An active
 * object with an empty id is therefore a tab on its way out: it matches no note but cannot be
 * reused yet.
 */
#include "online/NotificationStub.h"

#include "engine/animation/Animator.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "online/ZindleMessages.h"
#include "ui/SdfImage.h"

namespace korvan {

namespace {
bool RegisterKinds()
{
    engine::ComponentRegistry::Register<NotificationStub>("NotificationStub");
    // The tabs' distance-field pictures are named by the layouts.
    if (!engine::ComponentRegistry::Find("SdfImage"))
        engine::ComponentRegistry::Register<SdfImage>("SdfImage");
    return true;
}
// Initialising this constant is what runs the registration before the layouts need the names.
const bool NotificationStubRegistered = RegisterKinds();

template <typename T>
T* At(engine::Transform* root, std::string_view path)
{
    engine::Transform* t = root ? root->Find(path) : nullptr;
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
}
} // namespace

void NotificationStub::Awake()
{
    engine::Transform* root = transform()->Find("Root");
    image = At<engine::Image>(root, "Image");
    sdfImage = At<SdfImage>(root, "SDFImage");
    message = At<engine::Text>(root, "Text");
    tapMessage = At<engine::Text>(root, "TapText");
    stubButton = root ? root->gameObject()->GetComponent<engine::Button>() : nullptr;
    dismissButton = At<engine::Button>(root, "Close");
    anim = gameObject()->GetComponent<engine::Animator>();
    if (stubButton)
        stubButton->onClick().AddListener([this] { OnSelected(); });
    if (dismissButton)
        dismissButton->onClick().AddListener([this] { Dismiss(true); });
}

// The object's own active flag is the only record of use, so a hidden parent does not make the
// slot free.
bool NotificationStub::free() const
{
    return !gameObject()->activeSelf();
}

void NotificationStub::Show(const std::string& notificationId)
{
    notification = notificationId;
    // Makes a picture still loading for the slot's previous note stale, even when the new note has
    // no picture to fetch.
    ++fetch_;
    // Shown first: a slot hidden since it was made wakes (finds its parts) now.
    gameObject()->SetActive(true);
    OnNotificationUpdated();
    if (anim) {
        // A Dismiss trigger left over from the last use would send the tab away again as it
        // appears.
        anim->ResetTrigger("Dismiss");
        anim->SetTrigger("Appear");
    }
}

void NotificationStub::OnNotificationUpdated()
{
    const ZindleMessages::Notification* note = ZindleMessages::GetNotification(notification);
    if (notification.empty() || !note)
        return;
    if (message)
        message->SetText(note->GetTitle());
    if (tapMessage)
        tapMessage->SetText(note->GetSubTitle());
    if (dismissButton)
        dismissButton->gameObject()->SetActive(!note->persist);
    engine::Image* current = note->icon.sdf && sdfImage ? static_cast<engine::Image*>(sdfImage.Get()) : image.Get();
    // Both pictures are hidden until the new one arrives, so an old picture never stands beside
    // the new text.
    if (image)
        image->SetEnabled(false);
    if (sdfImage)
        sdfImage->SetEnabled(false);
    if (current)
        current->SetColor(note->icon.color);
    if (note->icon.url.empty()) {
        if (image)
            image->SetEnabled(true);
        return;
    }
    const int fetch = ++fetch_;
    const std::string id = notification;
    engine::Ref<NotificationStub> self(this);
    engine::Ref<engine::Image> target(current);
    ZindleMessages::FetchUISprite(note->icon.url, [self, target, fetch, id](std::optional<UISprite> sprite) {
        NotificationStub* s = self.Get();
        // The slot may have been destroyed, asked for a newer picture or taken another note since
        // the request; in each case the result is dropped.
        if (!s || s->fetch_ != fetch || s->notification != id || !target.Get())
            return;
        if (sprite)
            sprite->ApplyTo(*target.Get());
        // Enabled even when the fetch failed, so the widget then shows the picture it already had.
        target.Get()->SetEnabled(true);
    });
}

void NotificationStub::OnSelected()
{
    // Copied because a handler or the tap action can empty the member before the id is used again.
    const std::string id = notification;
    onSelected.Invoke(this);
    ZindleMessages::Notification* note = ZindleMessages::GetNotification(id);
    if (!note)
        return;
    // Read before the action runs, since that may remove the note and leave the pointer dangling.
    // The action is copied for the same reason.
    const bool autoCancel = note->autoCancel;
    if (auto tap = note->onTap)
        tap();
    if (autoCancel) {
        ZindleMessages::RemoveNotification(id);
        // Does nothing if the removal above already reached this slot, because its id is then
        // empty.
        OnNotificationRemoved();
    }
}

// The flag only decides whether the note leaves the store; onDismiss runs either way. A persistent
// note refuses both, and a tab already leaving ignores further clicks on its close button.
void NotificationStub::Dismiss(bool removeNotification)
{
    if (notification.empty())
        return;
    ZindleMessages::Notification* note = ZindleMessages::GetNotification(notification);
    if (note && note->persist)
        return;
    if (note && note->onDismiss) {
        auto dismiss = note->onDismiss;
        dismiss();
    }
    if (removeNotification)
        ZindleMessages::RemoveNotification(notification);
    OnNotificationRemoved();
}

void NotificationStub::OnNotificationRemoved()
{
    if (notification.empty())
        return;
    // Cleared before the animation starts, so store events no longer find this slot while it
    // slides out.
    notification.clear();
    ++fetch_;
    // A tab on show leaves through its dismiss animation, whose end frees
    // the slot; a hidden one is freed at once.
    if (anim && anim->enabled() && gameObject()->activeInHierarchy()) {
        anim->SetTrigger("Dismiss");
        return;
    }
    Free();
}

void NotificationStub::OnDismissAnimationEnd()
{
    // Shown again meanwhile (the Appear trigger took over): it stays.
    if (!notification.empty() || free())
        return;
    Free();
}

void NotificationStub::Free()
{
    // Deactivated before the event, so that listeners already see the slot as free.
    gameObject()->SetActive(false);
    if (sdfImage)
        sdfImage->SetEnabled(false);
    onRemoved.Invoke(this);
}

// Governs the two buttons only: Dismiss and outside removals still work while interaction is off.
void NotificationStub::EnableInteraction(bool enable)
{
    if (stubButton)
        stubButton->SetInteractable(enable);
    if (dismissButton)
        dismissButton->SetInteractable(enable);
}

} // namespace korvan
