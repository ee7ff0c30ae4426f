#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/base/Event.h"
#include "ui/UISprite.h"

namespace korvan {

class DownloadCache;

// The promotion of another game of the maker: the document named by the
// master configuration ("xpromoconfig") describes, under "ANDROID", the
// promoted game's store link, name, icon, promotion picture, release date
// and texts. Once an entry is applied a notification tab ("PLAY_XPROMO")
// invites the player; its popup offers the store page (or, before the
// release date, only informs). The game-over banners read the entry too.
// Addresses from the document are web addresses only; the name is shown
// without its control characters. Main thread.
class XPromo {
public:
    static constexpr const char* Platform = "ANDROID";
    static constexpr int version = 1;
    static constexpr const char* NOTIFICATION_ID = "PLAY_XPROMO";

    std::optional<std::string> url;
    std::optional<std::string> game;
    std::string studio = "Zindle Games";
    std::optional<std::string> analyticsTag;
    std::optional<std::string> iconURL;
    std::optional<std::string> promoImageURL;
    // Midnight of the release day, local time; none: already out.
    std::optional<std::time_t> availableDate;
    std::string availableMsg = "XXX";
    std::string unavailableMsg = "XXX";
    bool loaded = false;
    std::optional<UISprite> xPromoSprite;
    engine::Event<> onUpdatedInfo;

    // The instance; the first call makes it and starts loading.
    static XPromo& instance();
    static bool HasInstance();
    void Load();
    // Applies one entry object; false when it is not used.
    bool Set(const nlohmann::json& entry);
    bool available() const;
    const std::string& bodyMsg() const { return available() ? availableMsg : unavailableMsg; }

    // Keeps the notification up to date with the entry; once at start-up.
    static void SetupXPromoNotification();
    static void RefreshXPromoNotification();
    // The body shown (translated, {0} the name, {1} the date); none when it
    // cannot be formatted.
    std::optional<std::string> FormattedBody() const;
    // The offer popup of the tab.
    void ShowOffer(const std::string& body) const;

    static DownloadCache& cache();
    static void ResetForTesting();
};

} // namespace korvan
