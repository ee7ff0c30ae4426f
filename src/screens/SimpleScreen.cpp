/*
 * Leads back to the screen named by backPath, through the top manager, whether the layout's button
 * or the gamepad asks for it.
 */
#include "screens/SimpleScreen.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "screens/ScreenServices.h"
#include "ui/Gamepad.h"
#include "ui/ScreenManagerMain.h"

namespace korvan {

namespace {
const bool SimpleScreenRegistered = (engine::ComponentRegistry::Register<SimpleScreen>("SimpleScreen"), true);
}

void SimpleScreen::Awake()
{
    if (engine::Transform* back = transform()->Find("Back")) {
        if (auto* button = back->gameObject()->GetComponent<engine::Button>())
            button->onClick().AddListener([this] { Back(); });
    }
}

void SimpleScreen::Back()
{
    ScreenManagerMain* main = ScreenManagerMain::instance;
    if (!main || backPath.empty())
        return;
    // A path of one entry passes -1 as the sub-screen, while {0, 1} opens screen 0 with sub-screen
    // 1. An empty path has already returned, so backPath[0] exists.
    main->Open(backPath[0], backPath.size() > 1 ? backPath[1] : -1);
    if (ScreenServices::current)
        ScreenServices::current->PlaySound("UI_Button_Back");
}

void SimpleScreen::Update()
{
    if (Gamepad::GetButtonDown(Gamepad::BACK))
        Back();
}

} // namespace korvan
