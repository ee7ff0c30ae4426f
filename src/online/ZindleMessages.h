#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Color.h"
#include "engine/base/Event.h"
#include "ui/UISprite.h"

namespace korvan {

class DownloadCache;

// What the servers and the game's own code tell the player outside a run:
// notifications (tabs of the front screen's notification area), popups
// (dialogs of the front screen) and game-over banners. Game code adds and
// removes coded notifications by id and raises coded popups; at start-up
// the message documents named by the remote settings are fetched from the
// folders of the master configuration, filtered by app version and platform,
// and their messages' actions run in order ("Link", "Deeplink",
// "Notification", "Popup", "Banner"). Main thread only.
//
// A document's links open only http and https addresses, and its deep links
// only the game's registered commands: a message cannot open a file or start
// a command.
class ZindleMessages {
public:
    struct ImageInfo {
        std::string url;
        engine::Color color{1.0f, 1.0f, 1.0f, 1.0f};
        bool sdf = true;
        float scale = 1.0f;

        // "url", "sdf" (boolean), "color" (colour text); false (the info
        // partly read) for a value of the wrong type.
        bool Parse(const nlohmann::ordered_json& object);
    };

    struct Notification {
        enum class Priority : int32_t { VeryLow = 0, Low = 1, Normal = 2, High = 3, VeryHigh = 4 };

        std::string id;
        std::string title;
        std::string sub;
        ImageInfo icon;
        // Kept when the player clears the list.
        bool persist = false;
        // Tapping the tab removes the notification.
        bool autoCancel = false;
        Priority priority = Priority::Normal;
        std::function<void()> onTap;
        // Runs when the tab is dismissed (closed, or pushed out).
        std::function<void()> onDismiss;
        // Runs when the notification is removed.
        std::function<void()> onRemove;
        // Asks the list's display to show the current texts again.
        void OnUpdate() const;
        std::string GetTitle() const;
        std::string GetSubTitle() const;

        // A notification from a document: "id" (required), "title",
        // "subtitle", "image", "onTap", "onDismiss", "autoCancel", "persist".
        bool Parse(const nlohmann::ordered_json& object);
    };

    struct Popup {
        struct ButtonInfo {
            ButtonInfo() = default;
            ButtonInfo(std::string text, std::function<void()> onPress = nullptr)
                : label(std::move(text)), action(std::move(onPress))
            {
            }
            std::string label;
            std::function<void()> action;
            engine::Color color{0.0f, 0.0f, 0.0f, 0.0f};
            ImageInfo image;
            bool hasImage = false;
        };

        std::string head;
        std::string body;
        ImageInfo icon{{}, {0.0f, 0.0f, 0.0f, 0.0f}, false, 0.0f};
        std::string templateName;
        std::optional<std::vector<ButtonInfo>> buttons;
        int32_t defaultBtn = 0;
        std::function<void()> onAbort;
        std::function<void()> onClose;

        std::string GetHead() const;
        std::string GetBody() const;
        std::string GetButtonLabel(size_t index) const;
        // "header", "body", "image", "template", "buttons", "defaultBtn",
        // "onAbort", "onClose"; false for no object or a wrong type.
        bool Parse(const nlohmann::ordered_json& object);
    };

    struct Banner {
        std::string id;
        std::string templateName;
        nlohmann::ordered_json data;
        std::map<std::string, ImageInfo> images;
        std::map<std::string, engine::Color> colors;
        std::function<void()> action;
        // "id" and "template" are required.
        bool Parse(const nlohmann::ordered_json& object);
    };

    // One action of a message: the handler chosen by its name and its data.
    struct Action {
        using Handler = std::function<void(const Action&)>;
        Handler actionDelegate;
        nlohmann::ordered_json data;

        Action() = default;
        Action(const std::string& name, nlohmann::ordered_json actionData);
        // Each key of the object in turn: the last one decides.
        explicit Action(const nlohmann::ordered_json& object);
        void Invoke() const;
        static std::vector<Action> ParseArray(const nlohmann::ordered_json& object);
        // False for a name already in the table.
        static bool AddActionDelegate(const std::string& name, Handler handler);
        // A callable running the action in a document's nested object.
        static std::function<void()> Callable(const nlohmann::ordered_json& object);
    };

    // ---- notifications ----
    // Adds or replaces the notification with the same id.
    static void AddNotification(Notification note);
    // Runs the removal action of the held notification with that id, forgets
    // it and raises `onNotificationRemoved`; nothing without one.
    static void RemoveNotification(std::string_view id);
    // The held notification, or nullptr (valid until the list changes).
    static Notification* GetNotification(std::string_view id);
    static const std::vector<Notification>& notifications() { return notes_; }
    // Every notification, the highest priority first when asked.
    static std::vector<const Notification*> GetNotifications(bool prioritize);

    static engine::Event<const std::string&> onNotificationRemoved;
    // A notification was added, replaced or asked to show itself again.
    static engine::Event<const std::string&> onNotificationUpdated;

    // ---- popups and banners ----
    // Raised to show a popup; one is shown only while someone listens.
    static engine::Event<const Popup&> showPopup;
    static void ShowPopup(const Popup& popup);
    static void AddBanner(Banner banner);
    static const std::map<std::string, Banner>& GetBanners() { return banners_; }

    // ---- server documents ----
    // Fetches the documents named by the remote settings "messages" and
    // "messages-global" (default "default") from the master configuration's
    // message folders and runs them as they arrive. Once per process.
    static void GetMessagesFromServer();
    // Runs one document's text: the version and platform filters, then its
    // messages. False when it is ignored or its handling stopped.
    static bool HandleDocument(const std::optional<std::string>& text);
    // The addresses the remote settings name under the two folders.
    static std::vector<std::string> DocumentAddresses(const std::optional<std::string>& localFolder,
                                                      const std::optional<std::string>& globalFolder,
                                                      std::string_view localNames, std::string_view globalNames);
    // "rrggbb" or "rrggbbaa" (a leading "0x" allowed); white otherwise.
    static engine::Color GetColorFromHex(std::string_view text);

    // The cache "images" (100 entries) every message picture comes through.
    static DownloadCache& imageCache();
    // A message picture by address ("res:" for a packaged one) through the
    // image cache, as the UI shows it; none when it cannot be had.
    static void FetchUISprite(const std::string& url, std::function<void(std::optional<UISprite>)> reply);

    static void ResetForTesting();

private:
    static inline std::vector<Notification> notes_;
    static inline std::map<std::string, Banner> banners_;
};

} // namespace korvan
