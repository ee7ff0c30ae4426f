#include "online/AgeEntry.h"

#include "engine/io/Prefs.h"
#include "online/CloudSettings.h"

namespace korvan {

engine::Hook<void()> AgeEntry::showPopup;
engine::Event<int> AgeEntry::onRefresh;

bool AgeEntry::TryToShow()
{
    if (showing_ || !CloudSettings::GetBoolean(ASK_FOR_AGE, false) || GetPlayerAge() > 0)
        return false;
    // Without a popup screen nothing could ever close the gate: not shown.
    if (!showPopup.IsSet())
        return false;
    showing_ = true;
    showPopup();
    return true;
}

int AgeEntry::GetPlayerAge(std::function<void(int)> listener)
{
    if (listener)
        onRefresh.Subscribe(std::move(listener));
    return engine::Prefs::GetInt(PLAYER_AGE_KEY, 0);
}

void AgeEntry::Done(int age)
{
    if (age > 0) {
        engine::Prefs::SetInt(PLAYER_AGE_KEY, age);
        onRefresh.Invoke(age);
    }
    showing_ = false;
}

} // namespace korvan
