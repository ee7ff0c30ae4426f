#pragma once

#include <functional>

#include "engine/base/Event.h"
#include "engine/base/Hook.h"

namespace korvan {

// The age gate asked once before ads are served: when the remote settings
// ask for it and no age is stored on the device, the popup is shown and the
// splash holds the front end until it closes. The popup itself is a screen
// installed through `showPopup`; without one the gate is not shown.
class AgeEntry {
public:
    static constexpr const char* ASK_FOR_AGE = "ask-for-age--android";
    static constexpr const char* PLAYER_AGE_KEY = "player-age-for-ads";

    // Opens the popup screen; it calls Done with the age entered.
    static engine::Hook<void()> showPopup;
    // Raised with the age whenever one is stored.
    static engine::Event<int> onRefresh;

    // Shows the popup when the remote setting asks for it and no age is
    // stored; true when shown.
    static bool TryToShow();
    static bool CurrentlyShowing() { return showing_; }
    // The stored age (0 when none); `listener`, when given, hears every age
    // stored later.
    static int GetPlayerAge(std::function<void(int)> listener = {});
    // The popup's confirmation: stores the age (above 0) and closes it.
    static void Done(int age);

    static void ResetForTesting() { showing_ = false; }

private:
    static inline bool showing_ = false;
};

} // namespace korvan
