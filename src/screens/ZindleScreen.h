#pragma once

#include <string>
#include <vector>

#include "engine/base/Hook.h"
#include "ui/UITweenScreen.h"

namespace korvan {

// The maker's page: the maker's other games and two social pages.
class ZindleScreen : public UITweenScreen {
public:
    struct Game {
        std::string code;     // the entry button's object name
        std::string storeUrl; // the game's store page
        std::string logName;  // the name a click is logged under
    };

    // Configuration of the page (the maker's own addresses).
    static std::vector<Game> games;
    static std::string twitterUrl;
    static std::string facebookUrl;
    // Opens an address with the operating system; only https addresses
    // from the configuration above are ever passed.
    static engine::Hook<void(const std::string& url)> openUrl;
    // A click on a game entry (logged name, accepted).
    static engine::Hook<void(const std::string& name)> logClick;

    void OpenGamePage(const std::string& game);
    void OpenTwitter() { Open(twitterUrl); }
    void OpenFaceBook() { Open(facebookUrl); }
    void OnBackPressed();

    void Awake() override;
    void Enabled() override {}
    void Update() override;

private:
    static void Open(const std::string& url);
};

} // namespace korvan
