#pragma once

#include <string>
#include <vector>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"

namespace engine {
class Animator;
}

namespace korvan {

class NotificationStub;

// The front screen's notification tabs: the slots are the tab components
// under the child "Root", stacked from the area's top edge. Free slots are
// filled from the store, highest priority first; a higher-priority note
// arriving with every slot taken pushes out the lowest-priority tab below
// it, and a slot that goes is refilled refillDelay seconds later. Until the
// player first touches a tab, the area's animator plays its "ShowHint"
// every HINT_INTERVAL seconds of real time while tabs show.
class NotificationArea : public engine::Component {
public:
    static constexpr float HINT_INTERVAL = 7.0f;

    std::vector<NotificationStub*> notifications;
    std::vector<NotificationStub*> stubsShown;
    bool userInteracted = false;
    bool bCheckNotifications = false;
    float refillDelay = 0.15f;
    float refillTime = 0.0f;
    float timeSinceNotificationAppeared = 0.0f;
    // Hints played (each HINT_INTERVAL seconds until the player first
    // touches a tab).
    int hintsShown = 0;
    // The area's own animator (trigger "ShowHint"), if it has one.
    engine::Animator* tapHint = nullptr;

    void CheckNotifications();
    NotificationStub* FindStubForNotification(const std::string& id) const;
    NotificationStub* AddStub(const std::string& id);
    static void SetStubPosition(NotificationStub& slot, int index);
    void OnStubRemoved(NotificationStub* slot);
    void OnStubSelected(NotificationStub* slot);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    engine::EventToken added_ = 0;
    engine::EventToken removed_ = 0;
    engine::EventToken translations_ = 0;
    std::vector<std::pair<NotificationStub*, engine::EventToken>> slotTokens_;
};

} // namespace korvan
