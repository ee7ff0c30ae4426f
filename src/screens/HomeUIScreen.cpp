/*
 * Gives a tab screen cached access to its canvas group and to the front end above it.
 */
#include "screens/HomeUIScreen.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "screens/HomeMainScreen.h"

namespace korvan {

engine::CanvasGroup* HomeUIScreen::group()
{
    if (!cg_)
        cg_ = gameObject()->GetComponent<engine::CanvasGroup>();
    return cg_;
}

HomeMainScreen* HomeUIScreen::main()
{
    // A failed search is not remembered, so a later call looks again.
    if (!main_)
        main_ = gameObject()->GetComponentInParent<HomeMainScreen>(true);
    return main_;
}

void HomeUIScreen::EnableInteraction(bool on)
{
    if (engine::CanvasGroup* g = group())
        g->SetInteractable(on);
}

void HomeUIScreen::SetAlpha(float alpha)
{
    if (engine::CanvasGroup* g = group())
        g->SetAlpha(alpha);
}

} // namespace korvan
