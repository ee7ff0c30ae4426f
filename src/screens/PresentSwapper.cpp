/*
 * Tints the images of the present box and its "Lid" child once, from the current theme.
 */
#include "screens/PresentSwapper.h"

#include "course/KorvanThemeInfo.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"

namespace korvan {

namespace {
const bool PresentSwapperRegistered = (engine::ComponentRegistry::Register<PresentSwapper>("PresentSwapper"), true);
}

void PresentSwapper::Start()
{
    // The cast also yields null when there is no current theme, and the box then keeps its own
    // colours.
    const auto* theme = dynamic_cast<const KorvanThemeInfo*>(ThemeInfo::current());
    if (!theme)
        return;
    const engine::Color colour = theme->titleScreen.PresentColor;
    if (auto* image = gameObject()->GetComponent<engine::Image>())
        image->SetColor(colour);
    // Each colour channel drops to three quarters, so 0.8 becomes 0.6, while alpha is unchanged.
    if (engine::Transform* lid = transform()->Find("Lid"))
        if (auto* image = lid->gameObject()->GetComponent<engine::Image>())
            image->SetColor(engine::Color(colour.r * 0.75f, colour.g * 0.75f, colour.b * 0.75f, colour.a));
}

} // namespace korvan
