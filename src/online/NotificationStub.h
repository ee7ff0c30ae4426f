#pragma once

#include <string>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class Animator;
class Button;
class Image;
class Text;
} // namespace engine

namespace korvan {

class SdfImage;

// One tab of the notification area: picture, title, subtitle and a close
// button (children "Root/Image", "Root/SDFImage", "Root/Text",
// "Root/TapText", "Root/Close"; the tab's button is on "Root"). It shows one
// notification of the store by id; tapping runs the note's tap action (and
// removes an auto-cancelled note), closing dismisses it. A free slot is a
// hidden one. With an animator of its own the tab pops in ("Appear") and
// shrinks away ("Dismiss", whose end event "OnDismissAnimationEnd" hides
// it and frees the slot); without one it comes and goes at once.
class NotificationStub : public engine::Component {
public:
    engine::Ref<engine::Image> image;
    engine::Ref<SdfImage> sdfImage;
    engine::Ref<engine::Text> message;
    engine::Ref<engine::Text> tapMessage;
    engine::Ref<engine::Button> stubButton;
    engine::Ref<engine::Button> dismissButton;
    engine::Ref<engine::Animator> anim;
    // The id of the notification shown; empty for a free slot.
    std::string notification;

    engine::Event<NotificationStub*> onRemoved;
    engine::Event<NotificationStub*> onSelected;

    void Show(const std::string& notificationId);
    // Runs the dismiss action; with removeNotification the note leaves the
    // store, otherwise only its tab goes. Nothing for a persistent note.
    void Dismiss(bool removeNotification);
    void EnableInteraction(bool enable);
    // Draws the notification's texts and picture again.
    void OnNotificationUpdated();
    // The notification left the store (or its tab was pushed out).
    void OnNotificationRemoved();
    void OnSelected();
    bool free() const;
    // The dismiss animation ended: the slot is hidden and freed.
    void OnDismissAnimationEnd();

    static void RegisterFields(engine::ComponentFields<NotificationStub>& f)
    {
        f.Method("OnDismissAnimationEnd", &NotificationStub::OnDismissAnimationEnd);
    }

    void Awake() override;

private:
    void Free();
    int fetch_ = 0;
};

} // namespace korvan
