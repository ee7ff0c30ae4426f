/*
 * Shows one theme on a list entry and turns a click into a theme change followed by a reload of
 * the active scene. Load can run again for another theme: it stores the new index and refreshes
 * whichever children exist, while the click listener reads the stored index when it fires. With a
 * Fader the reload is handed over as the fade's callback; without one it runs at once.
 */
#include "screens/ThemeButton.h"

#include <string>

#include "core/Global.h"
#include "core/SessionTally.h"
#include "course/KorvanThemeInfo.h"
#include "course/ThemeInfo.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "ui/BaseAsyncResourceImageLoader.h"
#include "ui/Fader.h"

namespace korvan {

namespace {
const bool ThemeButtonRegistered = (engine::ComponentRegistry::Register<ThemeButton>("ThemeButton"), true);
}

void ThemeButton::Load(int themeIndex, const KorvanThemeInfo& themeInfo)
{
    themeIndex_ = themeIndex;
    engine::Transform* t = transform();
    if (engine::Transform* selected = t->Find("Selected"))
        if (auto* image = selected->gameObject()->GetComponent<engine::Image>())
            image->SetColor(themeIndex == ThemeInfo::currentIndex() ? selectedColour : unselectedColour);
    if (engine::Transform* name = t->Find("Name"))
        if (auto* text = name->gameObject()->GetComponent<engine::Text>())
            text->SetText(themeInfo.themeUIname);
    if (engine::Transform* icon = t->Find("Icon"))
        if (auto* image = icon->gameObject()->GetComponent<engine::Image>(); image && !themeInfo.themeIcon.empty())
            BaseAsyncResourceImageLoader::LoadImage(image, Global::ResourcePrefix() + themeInfo.themeIcon);
    // A second listener would run Select twice per click. Without a Button the flag stays false,
    // so a later Load tries again.
    if (!wired_) {
        if (auto* button = gameObject()->GetComponent<engine::Button>()) {
            wired_ = true;
            button->onClick().AddListener([this] { Select(); });
        }
    }
}

void ThemeButton::Select()
{
    // An index of -1 means Load has not run yet.
    if (themeIndex_ < 0 || themeIndex_ == ThemeInfo::currentIndex())
        return;
    ThemeInfo::SetThemePreference(themeIndex_);
    ThemeInfo::SetTheme(themeIndex_);
    SessionTally::Add("themes.selected");
    auto reload = [] { engine::SceneManager::LoadScene(engine::SceneManager::ActiveScene().name()); };
    if (Fader* fader = Fader::instance) {
        fader->FadeOut(FADE_TIME, true, reload);
        return;
    }
    reload();
}

} // namespace korvan
