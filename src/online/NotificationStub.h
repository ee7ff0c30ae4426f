#pragma once

#include <string>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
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
// hidden one.
class NotificationStub : public engine::Component {
public:
    engine::Ref<engine::Image> image;
    engine::Ref<SdfImage> sdfImage;
    engine::Ref<engine::Text> message;
    engine::Ref<engine::Text> tapMessage;
    engine::Ref<engine::Button> stubButton;
    engine::Ref<engine::Button> dismissButton;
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

    void Awake() override;

private:
    void Free();
    int fetch_ = 0;
};

} // namespace korvan
