#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/base/Hook.h"

namespace engine {
class Image;
}

namespace korvan {

// Reports app installs and launches to the social network's app-activities
// address over HTTP (form posts, no SDK), handles its deep links and puts a
// downloaded avatar into an image. Dormant: nothing in the game calls it.
// The address's host is the setting KORVAN_GRAPH_HOST (default DEFAULT_HOST).
class Facebook {
public:
    using Form = std::vector<std::pair<std::string, std::string>>;

    static constexpr const char* INSTALLED_SETTING = "Installed";
    static constexpr const char* HOST_SETTING = "KORVAN_GRAPH_HOST";
    static constexpr const char* DEFAULT_HOST = "https://graph.facebook.com";
    static constexpr const char* DEEPLINK_COMMAND = "facebook";
    static constexpr int AVATAR_SIZE = 50;

    // Registers a deep-link command's handler (the deep links install it).
    static engine::Hook<void(const std::string& command, std::function<void(const std::vector<std::string>&)>)>
        registerDeeplink;

    static Facebook& instance();

    // Reads whether this is a new install, asks for the advertising id and
    // then reports (install first when new, then the launch).
    static void OnLaunch(const std::string& appId);
    static void RegisterDeeplinkHandlers();
    void FillFacebookTrackingData(Form& form, const std::string& advertisingId, bool trackingEnabled) const;
    void OnLaunchReportToFacebook(const std::string& appId, bool newInstall, const std::string& advertisingId,
                                  bool trackingEnabled);
    void LoadFacebookAvatar(const std::string& pictureUrl, engine::Image* image);

    // The forms as sent (tests).
    Form InstallForm(const std::string& advertisingId, bool trackingEnabled) const;
    Form LaunchForm(const std::string& advertisingId, bool trackingEnabled) const;
    static std::string Encode(const Form& form);
    static std::string ActivitiesUrl(const std::string& appId);
};

} // namespace korvan
