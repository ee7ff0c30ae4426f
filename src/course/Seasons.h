#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "course/SeasonsBase.h"
#include "engine/base/Color.h"

namespace korvan {

// The game's coded seasons: a Halloween theme, a New Year greeting, a
// Christmas theme with a free costume, and Christmas gifts (daily presents).
class Seasons : public SeasonsBase {
public:
    static constexpr bool persist_notifications = false;
    static constexpr const char* HALLOWEEN_NOTIFICATION_ID = "Halloween";
    static constexpr const char* NEWYEAR_NOTIFICATION_ID = "NewYear";
    static constexpr const char* CHRISTMAS_NOTIFICATION_ID = "xmas2017";
    static constexpr const char* CHRISTMAS_GIFTS_NOTIFICATION_ID = "xmasGifts2017";

    // A notification the seasons post while they are on: tapping it shows a
    // popup with one button. Texts beginning "t9n:" are translation keys,
    // icons beginning "res:" packaged pictures.
    struct Notification {
        std::string id;
        std::string title;
        std::string sub;
        std::string iconUrl;
        bool iconSdf = true;
        engine::Color32 iconColor{255, 255, 255, 255};
        bool persist = persist_notifications;
        std::string popupHead;
        std::string popupBody;
        std::string popupIconUrl;
        engine::Color32 popupIconColor{255, 255, 255, 255};
        std::string popupButton = "t9n:popup.okay";
    };
    // The message store the notifications go to (the start-up wiring
    // installs it). Unset: nothing is posted.
    static std::function<void(const Notification&)> addNotification;
    static std::function<void(std::string_view id)> removeNotification;

    static std::shared_ptr<Season> Halloween;
    static std::shared_ptr<Season> NewYear;
    static std::shared_ptr<Season> Christmas;
    static std::shared_ptr<Season> ChristmasGifts;
    // The coded seasons in order (Halloween, NewYear, Christmas, ChristmasGifts).
    static std::vector<std::shared_ptr<Season>> seasons;

    // Builds the coded seasons afresh (inactive, as at process start) and
    // hands them to SeasonsBase::Init without a save hook.
    static void Init();

    // The hooks.
    static void StartHalloween(Completion done);
    static void EndHalloween(Completion done);
    static void StartNewYear(Completion done);
    static void EndNewYear(Completion done);
    static void StartChristmas(Completion done);
    static void EndChristmas(Completion done);
    static void StartChristmasGifts(Completion done);
    static void EndChristmasGifts(Completion done);
    static void DoNothing() {}
    static void SetupNewYear();
    static void TeardownNewYear();
    static void SetupChristmas();
    static void TeardownChristmas();
    static void SetupChristmasGifts();
    static void TeardownChristmasGifts();
};

} // namespace korvan
