/*
 * Links a page's buttons to outside addresses. Awake attaches the listeners; a click on a game
 * entry goes from the entry's object name through the games table to logClick and openUrl, while
 * the social buttons go straight to Open. Hooks and addresses are static, so all instances share
 * them.
 */
#include "screens/ZindleScreen.h"

#include "engine/scene/ComponentRegistry.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "screens/HomeScreen.h"
#include "ui/Gamepad.h"
#include "ui/ScreenManagerMain.h"

namespace korvan {

namespace {
const bool ZindleScreenRegistered = (engine::ComponentRegistry::Register<ZindleScreen>("ZindleScreen"), true);
}

// Each code has to equal the name of an entry object under the scroll content; a click on an entry
// without a match does nothing.
std::vector<ZindleScreen::Game> ZindleScreen::games = {
    {"ZR", "https://store.zindle.example/zindle-rush", "ZindleRush"},
    {"SK", "https://store.zindle.example/sky-kite", "SkyKite"},
    {"PB", "https://store.zindle.example/paper-boat", "PaperBoat"},
};
std::string ZindleScreen::twitterUrl = "https://social.zindle.example/twitter";
std::string ZindleScreen::facebookUrl = "https://social.zindle.example/facebook";
engine::Hook<void(const std::string&)> ZindleScreen::openUrl;
engine::Hook<void(const std::string&)> ZindleScreen::logClick;

namespace {

void Wire(engine::Transform* t, std::function<void()> action)
{
    // Missing objects, and objects without a Button, are skipped, so a layout may leave some out.
    if (!t)
        return;
    if (auto* button = t->gameObject()->GetComponent<engine::Button>())
        button->onClick().AddListener(std::move(action));
}

} // namespace

void ZindleScreen::Awake()
{
    if (engine::Transform* content = transform()->Find("Scroll View/Viewport/Content")) {
        for (size_t i = 0; i < content->childCount(); ++i) {
            engine::Transform* entry = content->GetChild(i);
            std::string code = entry->gameObject()->name();
            // The name is captured by value because the listener runs after this loop has ended.
            // The captured `this` must still exist when the button is clicked.
            Wire(entry, [this, code] { OpenGamePage(code); });
        }
    }
    Wire(transform()->Find("Twitter"), [this] { OpenTwitter(); });
    Wire(transform()->Find("Facebook"), [this] { OpenFaceBook(); });
    Wire(transform()->Find("Back"), [this] { OnBackPressed(); });
}

void ZindleScreen::Open(const std::string& url)
{
    // A backward search from position 0 can match only at the start, which makes this a prefix
    // test. Other addresses are dropped silently.
    if (url.rfind("https://", 0) == 0)
        openUrl.Invoke(url);
}

void ZindleScreen::OpenGamePage(const std::string& game)
{
    for (const auto& g : games) {
        if (g.code != game)
            continue;
        logClick.Invoke(g.logName);
        Open(g.storeUrl);
        return;
    }
}

void ZindleScreen::OnBackPressed()
{
    if (ScreenManagerMain::instance)
        ScreenManagerMain::instance->Open(static_cast<int>(ScreenManagerMain::Screen::Home),
                                          static_cast<int>(HomeScreen::Screen::Settings));
}

void ZindleScreen::Update()
{
    if (Gamepad::GetButtonDown(Gamepad::BACK))
        OnBackPressed();
}

} // namespace korvan
