/*
 * Clears and reschedules the device's reminders as the application changes state. Start, pause,
 * resume and quit each clear first; going to the background and quitting then call the virtual
 * CreateLocalNotifications, where a subclass adds its set through the Create helpers. Those
 * helpers build a notification with a local fire time and pass it to ScheduleLocalNotification,
 * which numbers it and hands it to the plug-in as a delay.
 */
#include "online/LocalNotificationsService.h"

#include <chrono>

#include "core/SessionTally.h"
#include "platform/ApplicationInfo.h"
#include "platform/LocalNotificationsPlugin.h"

namespace korvan {

using Plugin = platform::LocalNotificationsPlugin;

// Runs lazily from both clearing and scheduling. After a failed creation pluginObject stays false,
// so the next call tries again.
void LocalNotificationsService::InitJavaObject()
{
    if (pluginObject)
        return;
    pluginObject = Plugin::Create();
    if (pluginObject)
        Plugin::SetActivityClassName(ACTIVITY_CLASS);
}

void LocalNotificationsService::ClearLocalNotifications()
{
    InitJavaObject();
    if (pluginObject)
        Plugin::ClearNotifications();
}

void LocalNotificationsService::SetLocalNotifications()
{
    ClearLocalNotifications();
    CreateLocalNotifications();
}

// Restarts the numbering for a new pass. An override needs to call this before scheduling, since
// clearing leaves the count alone and a later pass would otherwise run into the limit.
void LocalNotificationsService::CreateLocalNotifications()
{
    notificationsCount = 0;
}

void LocalNotificationsService::CreateGiftNotification(engine::Ticks timeTillGift, const std::string& msg,
                                                       const std::string& action)
{
    LocalPushNotification n;
    n.alertBody = msg;
    n.fireDate = engine::Clock::LocalNow() + timeTillGift;
    if (!action.empty()) {
        n.alertAction = action;
        n.hasAction = true;
    }
    ScheduleLocalNotification(n);
}

void LocalNotificationsService::CreateRetentionNotifications(const std::vector<int>& daysToRetain,
                                                             const std::string& message)
{
    for (int days : daysToRetain) {
        LocalPushNotification n;
        n.alertBody = message;
        n.fireDate = engine::Clock::LocalNow() + std::chrono::days(days);
        ScheduleLocalNotification(n);
    }
}

void LocalNotificationsService::CreateRetentionNotifications(const std::vector<int>& daysToRetain,
                                                             const std::vector<std::string>& messages)
{
    // Days and messages pair up by position and the shorter list decides: days 1, 3, 7 with two
    // messages give two reminders.
    for (size_t i = 0; i < daysToRetain.size() && i < messages.size(); ++i) {
        LocalPushNotification n;
        n.alertBody = messages[i];
        n.fireDate = engine::Clock::LocalNow() + std::chrono::days(daysToRetain[i]);
        ScheduleLocalNotification(n);
    }
}

void LocalNotificationsService::ScheduleLocalNotification(const LocalPushNotification& notification)
{
    InitJavaObject();
    if (!pluginObject)
        return;
    // The count is also the notification's id, from 1 to 9 in a pass. The tenth call raises it to
    // 10 and returns without scheduling.
    if (++notificationsCount > MAX_NOTIFICATIONS)
        return;
    // The plug-in takes a delay, not a date: a reminder two days ahead becomes about 172,800,000
    // ms.
    const auto delay =
        std::chrono::duration_cast<std::chrono::milliseconds>(notification.fireDate - engine::Clock::LocalNow());
    Plugin::SetNotification(notificationsCount, delay.count(), platform::ApplicationInfo::ProductName(),
                            notification.alertBody, SMALL_ICON, KIND);
    SessionTally::Add("notifications.scheduled");
}

void LocalNotificationsService::Start()
{
    // The game starts in the foreground: what an earlier session left
    // scheduled would otherwise fire while the player plays.
    ClearLocalNotifications();
}

void LocalNotificationsService::OnApplicationPause(bool paused)
{
    // Clearing on pause as well as on resume keeps a repeated pause from adding a second set.
    ClearLocalNotifications();
    if (paused)
        CreateLocalNotifications();
}

void LocalNotificationsService::OnApplicationQuit()
{
    ClearLocalNotifications();
    CreateLocalNotifications();
}

} // namespace korvan
