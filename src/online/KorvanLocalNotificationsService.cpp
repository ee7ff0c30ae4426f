/*
 * Schedules the game's local reminders on top of those of the base service, with texts taken from
 * the translation table. Create returns the component already on the global object or adds one,
 * and gives nullptr when there is no global object.
 */
#include "online/KorvanLocalNotificationsService.h"

#include <iterator>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/Global.h"
#include "core/SessionTally.h"
#include "engine/scene/GameObject.h"
#include "ui/Translation.h"

namespace korvan {

KorvanLocalNotificationsService* KorvanLocalNotificationsService::Create()
{
    Global* global = Global::instance();
    if (!global)
        return nullptr;
    if (auto* existing = global->gameObject()->GetComponent<KorvanLocalNotificationsService>())
        return existing;
    SessionTally::Add("services.notifications");
    return global->gameObject()->AddComponent<KorvanLocalNotificationsService>();
}

void KorvanLocalNotificationsService::CreateLocalNotifications()
{
    LocalNotificationsService::CreateLocalNotifications();
    const engine::Ticks untilGift = GameData::TimeToNextPresent();
    // Zero or negative means the present is already due, so no reminder is made.
    if (untilGift > engine::Ticks::zero())
        CreateGiftNotification(untilGift, Translation::Get("pushnotifications.gift"),
                               Translation::Get("pushnotifications.gift.action"));
    // Keys ending in 1 to 4 give one message for each entry of RETENTION_DAYS, in the same order:
    // the first goes with day 5, the last with day 30. Changing the number of days means changing
    // this loop too.
    std::vector<std::string> messages;
    for (int i = 1; i <= 4; ++i)
        messages.push_back(Translation::Get("pushnotifications.wobbo.retention." + std::to_string(i)));
    CreateRetentionNotifications(std::vector<int>(std::begin(RETENTION_DAYS), std::end(RETENTION_DAYS)), messages);
}

} // namespace korvan
