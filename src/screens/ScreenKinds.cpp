// Framework components the screens' layouts name that have no name of
// their own yet.
#include "engine/scene/ComponentRegistry.h"
#include "ui/DragInputZone.h"
#include "ui/PopupDialog.h"
#include "ui/ScreenManagerMain.h"
#include "ui/TranslationText.h"
#include "ui/TweenGroupAlpha.h"
#include "ui/TweenScale.h"
#include "ui/TweenSet.h"

namespace korvan {

namespace {

// Registers each framework component under the name layouts use, but only where Find has no entry
// yet, so a registration made earlier elsewhere is kept and not repeated.
bool RegisterFrameworkKinds()
{
    if (!engine::ComponentRegistry::Find("TranslationText"))
        engine::ComponentRegistry::Register<TranslationText>("TranslationText");
    if (!engine::ComponentRegistry::Find("PopupDialog"))
        engine::ComponentRegistry::Register<PopupDialog>("PopupDialog");
    if (!engine::ComponentRegistry::Find("TweenSet"))
        engine::ComponentRegistry::Register<TweenSet>("TweenSet");
    if (!engine::ComponentRegistry::Find("TweenGroupAlpha"))
        engine::ComponentRegistry::Register<TweenGroupAlpha>("TweenGroupAlpha");
    if (!engine::ComponentRegistry::Find("TweenScale"))
        engine::ComponentRegistry::Register<TweenScale>("TweenScale");
    if (!engine::ComponentRegistry::Find("ScreenManagerMain"))
        engine::ComponentRegistry::Register<ScreenManagerMain>("ScreenManagerMain");
    if (!engine::ComponentRegistry::Find("DragInputZone"))
        engine::ComponentRegistry::Register<DragInputZone>("DragInputZone");
    return true;
}

// Initialising this constant is what runs the registration, before any code asks for it by name.
// C++ does not fix the order of static initialisation between translation units, so the names
// already taken at this point can differ, which the Find checks allow for.
const bool frameworkKindsRegistered = RegisterFrameworkKinds();

} // namespace

} // namespace korvan
