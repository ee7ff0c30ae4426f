#pragma once

#include "online/LocalNotificationsService.h"

namespace korvan {

// The game's set: the next free present's reminder (when one is not due
// yet) and the player's call-backs after 5, 10, 15 and 30 days. The
// global object carries it from start-up.
class KorvanLocalNotificationsService : public LocalNotificationsService {
public:
    static constexpr int RETENTION_DAYS[] = {5, 10, 15, 30};

    static KorvanLocalNotificationsService* Create();
    void CreateLocalNotifications() override;
};

} // namespace korvan
