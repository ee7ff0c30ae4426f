#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Event.h"

namespace korvan {

// The notifications the game shows in its notification list: added or
// replaced by id, removed by id. The list holds them for the process; the
// notification screen reads them and raises a note's tap action.
class ZindleMessages {
public:
    struct ImageInfo {
        std::string url;
        engine::Color color{1.0f, 1.0f, 1.0f, 1.0f};
        bool sdf = true;
    };

    struct Notification {
        std::string id;
        std::string title;
        std::string sub;
        ImageInfo icon;
        // Kept when the player clears the list.
        bool persist = false;
        std::function<void()> onTap;
        // Runs when the notification is removed.
        std::function<void()> onRemove;
        // Asks the list's display to show the current texts again.
        void OnUpdate() const;
    };

    // Adds or replaces the notification with the same id.
    static void AddNotification(Notification note);
    // Runs the removal action of the held notification with that id, forgets
    // it and raises `onNotificationRemoved`; nothing without one.
    static void RemoveNotification(std::string_view id);
    // The held notification, or nullptr (valid until the list changes).
    static Notification* GetNotification(std::string_view id);
    static const std::vector<Notification>& notifications() { return notes_; }

    static engine::Event<const std::string&> onNotificationRemoved;
    // A notification was added, replaced or asked to show itself again.
    static engine::Event<const std::string&> onNotificationUpdated;

    static void ResetForTesting() { notes_.clear(); }

private:
    static inline std::vector<Notification> notes_;
};

} // namespace korvan
