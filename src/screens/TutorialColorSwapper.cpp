/*
 * Colours the object once, in Start, from the theme that is current at that moment; nothing here
 * follows a later theme change. ThemeColor does the lookup and range check without needing an
 * instance.
 */
#include "screens/TutorialColorSwapper.h"

#include "engine/scene/ComponentRegistry.h"

#include "course/KorvanThemeInfo.h"
#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace korvan {

namespace {
const bool TutorialColorSwapperRegistered =
    (engine::ComponentRegistry::Register<TutorialColorSwapper>("TutorialColorSwapper"), true);
}

std::optional<engine::Color> TutorialColorSwapper::ThemeColor(int index)
{
    const auto* theme = dynamic_cast<const KorvanThemeInfo*>(ThemeInfo::current());
    // Colour numbers count from 1: with three colours, 3 reads element 2, while 0 and 4 give none.
    // A current theme that is not a KorvanThemeInfo counts as no theme.
    if (!theme || index < 1 || index > static_cast<int>(theme->TutorialColors.size()))
        return std::nullopt;
    return theme->TutorialColors[static_cast<size_t>(index - 1)];
}

void TutorialColorSwapper::Start()
{
    // An index outside the theme's colours is a scene fault: the object keeps its own colour.
    const std::optional<engine::Color> colour = ThemeColor(colorIndex);
    if (!colour) {
        engine::Log::Warning("TutorialColorSwapper on \"" + gameObject()->name() + "\": no tutorial colour " +
                             std::to_string(colorIndex) + " in the current theme");
        return;
    }
    if (auto* text = gameObject()->GetComponent<engine::Text>())
        text->SetColor(*colour);
    if (auto* image = gameObject()->GetComponent<engine::Image>())
        image->SetColor(*colour);
}

} // namespace korvan
