/*
 * Drives the Home entry: finds its sub-screens, shows the present indicator and the lockout, and
 * places the board preview. The models themselves are reloaded through static hooks, which
 * HomeModels fills in. Enabled refreshes everything from the saved data, while Update watches for
 * a version lock that arrives late.
 */
#include "screens/HomeScreen.h"

#include "engine/scene/ComponentRegistry.h"

#include <algorithm>
#include <string>

#include "core/GameData.h"
#include "core/GameManager.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "screens/FrontScreen.h"

namespace korvan {

namespace {
const bool HomeScreenRegistered = (engine::ComponentRegistry::Register<HomeScreen>("HomeScreen"), true);
}

HomeScreen* HomeScreen::instance = nullptr;
engine::Hook<void()> HomeScreen::openStorePage;
engine::Hook<bool()> HomeScreen::presentAvailable;
engine::Hook<void()> HomeScreen::refreshCostume;
engine::Hook<glm::vec2()> HomeScreen::refreshBoard;

float HomeScreen::BoardLift(float deckHeight, float truckHeight)
{
    // A negative deck height counts as zero while the truck height is added as it is: 0.05 and 0.1
    // give 0.15, -0.02 and 0.1 give 0.1.
    return std::max(0.0f, deckHeight) + truckHeight;
}

void HomeScreen::Awake()
{
    instance = this;
    // The names stand in the order of the Screen values, which Open passes on as indices.
    std::vector<std::string> names(std::begin(SCREEN_NAMES), std::end(SCREEN_NAMES));
    FindScreens(names);
    if (boardPreview)
        boardZeroPos = boardPreview->position();
    if (!present)
        present = presentIndicator.Get();
    // The present indicator leads to the present screen.
    if (auto* button = present ? present->GetComponent<engine::Button>() : nullptr)
        button->onClick().AddListener([this] { Open(Screen::Present); });
    if (GameManager::gameVersionLocked)
        ShowLockout();
}

void HomeScreen::ShowLockout()
{
    // Update calls this each frame while the game is locked; the flag keeps the button from
    // gaining a listener every time.
    if (lockoutShown_)
        return;
    lockoutShown_ = true;
    // Nothing hides it again while the scene lives.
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
    // Without an installed hook the indicator is hidden.
    if (present)
        present->SetActive(presentAvailable.IsSet() && presentAvailable.Invoke());
}

void HomeScreen::Update()
{
    if (GameManager::gameVersionLocked)
        ShowLockout();
    FrontScreen::runPendingDeepLinks.Invoke();
}

void HomeScreen::RefreshCostume()
{
    refreshCostume.Invoke();
}

void HomeScreen::RefreshBoard()
{
    // Without the hook there are no heights to apply, and the preview stays where it is.
    if (!refreshBoard.IsSet())
        return;
    glm::vec2 heights = refreshBoard.Invoke();
    // Measured from the zero position, not the current one, so repeated refreshes do not add up.
    if (boardPreview)
        boardPreview->SetPosition(boardZeroPos + glm::vec3(0.0f, BoardLift(heights.x, heights.y), 0.0f));
}

} // namespace korvan
