#include "platform/LocalNotificationsPlugin.h"

#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

struct State {
    std::vector<LocalNotificationsPlugin::Scheduled> scheduled;
    std::string activity;
    int clears = 0;
    int available = -1; // -1: from the setting
};

State& S()
{
    static State s;
    return s;
}

} // namespace

bool LocalNotificationsPlugin::Create()
{
    if (S().available >= 0)
        return S().available == 1;
    const char* v = std::getenv(AVAILABLE_SETTING);
    return !(v && std::string_view(v) == "off");
}

void LocalNotificationsPlugin::SetActivityClassName(const std::string& name)
{
    S().activity = name;
}

void LocalNotificationsPlugin::ClearNotifications()
{
    S().scheduled.clear();
    ++S().clears;
}

void LocalNotificationsPlugin::SetNotification(int32_t id, int64_t delayMilliseconds, const std::string& title,
                                               const std::string& body, const std::string& smallIcon,
                                               const std::string& kind)
{
    S().scheduled.push_back({id, delayMilliseconds, title, body, smallIcon, kind});
}

const std::vector<LocalNotificationsPlugin::Scheduled>& LocalNotificationsPlugin::scheduled()
{
    return S().scheduled;
}

const std::string& LocalNotificationsPlugin::activityClassName()
{
    return S().activity;
}

int LocalNotificationsPlugin::clears()
{
    return S().clears;
}

void LocalNotificationsPlugin::SetAvailable(bool available)
{
    S().available = available ? 1 : 0;
}

void LocalNotificationsPlugin::Reset()
{
    S() = State{};
}

} // namespace platform
