/*
 * Passes one of the configured page addresses to the platform bridge, or returns false without
 * calling it when the network number is out of range or the address is empty.
 */
#include "online/ZindleSocialMedia.h"

#include "platform/OsBridge.h"

namespace korvan {

std::array<std::string, 3> ZindleSocialMedia::networkPages = {
    "https://www.facebook.com/zindlegames",
    "https://twitter.com/zindlegames",
    "https://www.instagram.com/zindlegames",
};
std::string ZindleSocialMedia::privacyPage = "https://www.zindle.com/privacy";

bool ZindleSocialMedia::Open(Network network)
{
    return Open(static_cast<int>(network));
}

bool ZindleSocialMedia::Open(int network)
{
    // Must come before the lookup: cast to size_t, a negative number would become a huge index.
    if (network < 0 || network >= static_cast<int>(networkPages.size()))
        return false;
    const std::string& page = networkPages[static_cast<size_t>(network)];
    if (page.empty())
        return false;
    platform::OsBridge::OpenUrl(page);
    return true;
}

bool ZindleSocialMedia::PrivacyPage()
{
    if (privacyPage.empty())
        return false;
    platform::OsBridge::OpenUrl(privacyPage);
    return true;
}

} // namespace korvan
