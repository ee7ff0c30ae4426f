#pragma once

#include <array>
#include <string>

namespace korvan {

// Opens the maker's pages on the social networks and its privacy page in
// the device's browser.
class ZindleSocialMedia {
public:
    enum class Network : int { Facebook = 0, Twitter = 1, Instagram = 2 };

    // Configuration values: the maker's page on each network, in the order
    // of Network, and the privacy page.
    static std::array<std::string, 3> networkPages;
    static std::string privacyPage;

    // True once asked to open; false for a value outside the enumeration or
    // an empty address (nothing opens).
    static bool Open(Network network);
    static bool Open(int network);
    static bool PrivacyPage();
};

} // namespace korvan
