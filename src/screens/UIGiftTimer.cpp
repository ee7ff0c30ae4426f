/*
 * Asks the installed source for the remaining time each frame, shows or hides the data object
 * accordingly, and writes the countdown while it is positive. With no source the time counts as
 * zero and the object is hidden.
 */
#include "screens/UIGiftTimer.h"

#include "engine/scene/ComponentRegistry.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "ui/Translation.h"

namespace korvan {

namespace {
const bool UIGiftTimerRegistered = (engine::ComponentRegistry::Register<UIGiftTimer>("UIGiftTimer"), true);
}

std::function<std::chrono::seconds()> UIGiftTimer::timeUntilPresent;

std::string UIGiftTimer::GetStringTimeToUnlock(std::chrono::seconds time)
{
    long long total = time.count();
    // Each unit wraps at the next larger one: 90061 s is 25 h 1 min 1 s, which gives hours 1,
    // minutes 1, seconds 1.
    int hours = static_cast<int>((total / 3600) % 24);
    int minutes = static_cast<int>((total / 60) % 60);
    int seconds = static_cast<int>(total % 60);
    return Translation::FormatText("{0:0}:{1:00}.{2:00}", {hours, minutes, seconds});
}

void UIGiftTimer::Update()
{
    if (!data)
        data = dataObject.Get();
    std::chrono::seconds r = timeUntilPresent ? timeUntilPresent() : std::chrono::seconds(0);
    bool show = r.count() > 0;
    if (data && data->activeSelf() != show)
        data->SetActive(show);
    if (show && text)
        text->SetText(GetStringTimeToUnlock(r));
}

} // namespace korvan
