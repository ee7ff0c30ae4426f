/*
 * Builds the theme menu in two stages: Awake finds the child objects and wires the toggle, then
 * Start shows the current theme and fills the list with the other active themes. The list's "Info"
 * entry is both the template for copies and the button of theme 0. A missing child only drops the
 * part of the menu that depends on it.
 */
#include "screens/ThemeSelector.h"

#include "core/Global.h"
#include "core/SessionTally.h"
#include "course/KorvanThemeInfo.h"
#include "course/ThemeInfo.h"
#include "course/ThemeInfoSet.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "screens/ThemeButton.h"
#include "ui/BaseAsyncResourceImageLoader.h"

namespace korvan {

namespace {
const bool ThemeSelectorRegistered = (engine::ComponentRegistry::Register<ThemeSelector>("ThemeSelector"), true);

// A missing path and a missing component both give null, so callers need a single check.
template <class T>
T* At(engine::Transform* root, const char* path)
{
    engine::Transform* t = root->Find(path);
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
}
} // namespace

void ThemeSelector::Awake()
{
    if (engine::Transform* list = transform()->Find("List"))
        themeList = list->gameObject();
    currentName = At<engine::Text>(transform(), "Current/Info/Name");
    currentIcon = At<engine::Image>(transform(), "Current/Info/Icon");
    if (auto* current = At<engine::Button>(transform(), "Current"))
        current->onClick().AddListener([this] { ToggleList(); });
}

void ThemeSelector::ToggleList()
{
    if (themeList)
        themeList->SetActive(!themeList->activeSelf());
}

void ThemeSelector::Start()
{
    // The cast also gives null for a theme of another class; the header then keeps its contents,
    // but the list is still built.
    const auto* current = dynamic_cast<const KorvanThemeInfo*>(ThemeInfo::current());
    if (current && currentName)
        currentName->SetText(current->themeUIname);
    if (current && currentIcon && !current->themeIcon.empty())
        BaseAsyncResourceImageLoader::LoadImage(currentIcon, Global::ResourcePrefix() + current->themeIcon);
    ThemeInfoSet* set = ThemeInfoSet::instance();
    ThemeButton* tpl = themeList ? At<ThemeButton>(themeList->transform(), "Info") : nullptr;
    if (!set || !tpl)
        return;
    const int currentIndex = ThemeInfo::currentIndex();
    for (int i = 0; i < set->Count(); ++i) {
        const auto* theme = dynamic_cast<const KorvanThemeInfo*>(set->data[static_cast<size_t>(i)].get());
        if (!theme || !theme->active || i == currentIndex)
            continue;
        // Theme 0 takes the template itself and later themes take copies. With themes 0, 1 and 2
        // and 1 current, the template shows 0 and one copy shows 2.
        ThemeButton* button = tpl;
        if (i != 0) {
            engine::GameObject* copy = engine::Instantiate(tpl->gameObject(), themeList->transform());
            button = copy->GetComponent<ThemeButton>();
        }
        if (!button)
            continue;
        // Filled before it is activated, so an entry that was hidden appears with its own theme
        // already set.
        button->Load(i, *theme);
        button->gameObject()->SetActive(true);
        buttons.push_back(button);
    }
    SessionTally::Add("screens.ThemeSelector");
}

} // namespace korvan
