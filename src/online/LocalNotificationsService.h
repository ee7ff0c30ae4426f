#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/scene/Component.h"

namespace korvan {

// Reminders posted by the operating system while the game is in the
// background or closed, through the device's local-notification plug-in:
// every scheduled notification is cleared when the game starts or comes to
// the foreground, and the set is scheduled anew (at most 9 a pass) when it
// goes to the background or quits. Subclasses define the set.
class LocalNotificationsService : public engine::Component {
public:
    static constexpr int MAX_NOTIFICATIONS = 9;
    static constexpr const char* SMALL_ICON = "zindle_icon";
    static constexpr const char* KIND = "Notification";
    static constexpr const char* ACTIVITY_CLASS = "com.zindle.korvan.MainActivity";
    static inline std::string defaultSoundName;

    struct LocalPushNotification {
        bool hasAction = false;
        std::string alertAction;
        std::string alertBody;
        engine::LocalDateTime fireDate{};
        std::string soundName = defaultSoundName;
    };

    bool pluginObject = false;
    int32_t notificationsCount = 0;

    void InitJavaObject();
    void ClearLocalNotifications();
    void SetLocalNotifications();
    void RegisterForNotifications() {}
    virtual void CreateLocalNotifications();
    void CreateGiftNotification(engine::Ticks timeTillGift, const std::string& msg, const std::string& action);
    void CreateRetentionNotifications(const std::vector<int>& daysToRetain, const std::string& message);
    void CreateRetentionNotifications(const std::vector<int>& daysToRetain, const std::vector<std::string>& messages);
    void ScheduleLocalNotification(const LocalPushNotification& notification);

    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
};

} // namespace korvan
