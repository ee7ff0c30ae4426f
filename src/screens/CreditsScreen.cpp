/*
 * Shows the credits with translated headings and changes the music around them. Awake translates
 * the text in place, Enabled starts the credits music, and Back, reached from the button or the
 * gamepad, restarts the home music and opens the settings page.
 */
#include "screens/CreditsScreen.h"

#include "engine/scene/ComponentRegistry.h"

#include "core/AudioManager.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "screens/HomeScreen.h"
#include "ui/Gamepad.h"
#include "ui/ScreenManagerMain.h"
#include "ui/Translation.h"

namespace korvan {

namespace {
const bool CreditsScreenRegistered = (engine::ComponentRegistry::Register<CreditsScreen>("CreditsScreen"), true);
}

std::string CreditsScreen::Localize(std::string text)
{
    for (const auto& [key, heading] : HEADINGS) {
        const std::string from = heading;
        const std::string to = Translation::Get(key);
        // An unchanged heading needs no pass over the text.
        if (from == to)
            continue;
        // The search goes on behind the inserted text, so a translation that contains its own
        // English heading is not replaced again and the loop ends. Later headings do search text
        // put in by earlier ones, which makes the order of HEADINGS matter.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

void CreditsScreen::Awake()
{
    if (engine::Transform* back = transform()->Find("Back")) {
        if (auto* button = back->gameObject()->GetComponent<engine::Button>())
            button->onClick().AddListener([this] { Back(); });
    }
    if (engine::Transform* t = transform()->Find("Text (1)/Credits"))
        targetText = t->gameObject()->GetComponent<engine::Text>();
    LocalizeCredits();
}

void CreditsScreen::LocalizeCredits()
{
    if (targetText)
        targetText->SetText(Localize(targetText->text()));
}

void CreditsScreen::Enabled()
{
    if (AudioManager::instance)
        AudioManager::instance->PlayCreditsMusic();
}

void CreditsScreen::Update()
{
    if (Gamepad::GetButtonDown(Gamepad::BACK))
        Back();
}

void CreditsScreen::Back()
{
    if (AudioManager::instance)
        AudioManager::instance->PlayHomeMusic();
    if (ScreenManagerMain::instance)
        ScreenManagerMain::instance->Open(static_cast<int>(ScreenManagerMain::Screen::Home),
                                          static_cast<int>(HomeScreen::Screen::Settings));
}

} // namespace korvan
