#include "screens/HomeScreen.h"
#include "screens/PresentScreen.h"

#include "engine/scene/ComponentRegistry.h"

#include <algorithm>
#include <string>

#include "core/GameData.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "screens/FrontScreen.h"

namespace korvan {

namespace {
const bool HomeScreenRegistered = (engine::ComponentRegistry::Register<HomeScreen>("HomeScreen"), true);
}

HomeScreen* HomeScreen::instance = nullptr;
bool HomeScreen::versionLocked = false;
engine::Hook<void()> HomeScreen::openStorePage;
engine::Hook<bool()> HomeScreen::presentAvailable;
engine::Hook<void()> HomeScreen::refreshCostume;
engine::Hook<glm::vec2()> HomeScreen::refreshBoard;

float HomeScreen::BoardLift(float deckHeight, float truckHeight)
{
    return std::max(0.0f, deckHeight) + truckHeight;
}

void HomeScreen::Awake()
{
    instance = this;
    std::vector<std::string> names(std::begin(SCREEN_NAMES), std::end(SCREEN_NAMES));
    FindScreens(names);
    // The front page's present indicator opens the present page.
    if (!present)
        if (engine::Transform* t = transform()->Find("Front/PresentIndicator")) {
            present = t->gameObject();
            if (auto* button = present->GetComponent<engine::Button>())
                button->onClick().AddListener([this] {
                    if (PresentScreen::instance)
                        PresentScreen::instance->OnClicked();
                    else
                        Open(Screen::Present);
                });
        }
    if (boardPreview)
        boardZeroPos = boardPreview->position();
    if (!versionLocked)
        return;
    if (engine::Transform* lockout = transform()->Find("Lockout")) {
        lockout->gameObject()->SetActive(true);
        if (auto* button = lockout->gameObject()->GetComponent<engine::Button>())
            button->onClick().AddListener([] { openStorePage.Invoke(); });
    }
}

void HomeScreen::OnDestroy()
{
    if (instance == this)
        instance = nullptr;
}

void HomeScreen::Enabled()
{
    if (!GameData::IsLoaded())
        return;
    RefreshCostume();
    RefreshBoard();
    if (present)
        present->SetActive(presentAvailable.IsSet() ? presentAvailable.Invoke() : GameData::IsPresentAvaliable());
}

void HomeScreen::Update()
{
    FrontScreen::runPendingDeepLinks.Invoke();
}

void HomeScreen::RefreshCostume()
{
    refreshCostume.Invoke();
}

void HomeScreen::RefreshBoard()
{
    if (!refreshBoard.IsSet())
        return;
    glm::vec2 heights = refreshBoard.Invoke();
    if (boardPreview)
        boardPreview->SetPosition(boardZeroPos + glm::vec3(0.0f, BoardLift(heights.x, heights.y), 0.0f));
}

} // namespace korvan
