/*
 * Builds the rider and board shown on the front end's stage and keeps them in step with the saved
 * selection. Awake creates the models, installs the two HomeScreen hooks and loads the saved look;
 * Start hands the board to the home screen. From then on Update compares the saved selection with
 * shown_ and refreshes the half that changed. With a home screen present the refresh goes through
 * it and comes back here by the hooks, so that the board's lift is updated as well.
 */
#include "screens/HomeModels.h"

#include "core/GameData.h"
#include "core/Global.h"
#include "course/KorvanThemeInfo.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/base/Log.h"
#include "engine/io/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "screens/HomeScreen.h"
#include "shop/BoardSkin.h"
#include "shop/CharacterDataSet.h"
#include "shop/Costume.h"

namespace korvan {

namespace {
const bool HomeModelsRegistered = (engine::ComponentRegistry::Register<HomeModels>("HomeModels"), true);
}

HomeModels::Selection HomeModels::SavedSelection()
{
    // Slot 0 holds the rider, 1 to 4 the costume parts, 5 the special board flag, 6 the special
    // board and 7 to 9 the board parts. The part counts must fit these ranges, and Update relies
    // on the split at 5. Until the player data is loaded all slots are zero.
    Selection s{};
    if (!GameData::IsLoaded())
        return s;
    const int32_t character = GameData::GetCharacter();
    s[0] = character;
    for (int32_t p = 0; p < Costume::PART_COUNT; ++p)
        s[static_cast<size_t>(1 + p)] = GameData::GetCostumeForPart(character, p);
    s[5] = GameData::UsingSpecialBoard() ? 1 : 0;
    s[6] = GameData::GetSpecialBoard();
    for (int32_t p = 0; p < BoardSkin::PART_COUNT; ++p)
        s[static_cast<size_t>(7 + p)] = GameData::GetBoardPart(p);
    return s;
}

void HomeModels::Awake()
{
    std::string name = modelsName;
    if (name.empty()) {
        const auto* theme = dynamic_cast<const KorvanThemeInfo*>(ThemeInfo::current());
        // An explicit modelsName wins, then the theme's name, and "Default" serves when there is
        // no fitting theme.
        name = theme ? theme->titleScreen.HomeModelsPrefabName : "Default";
    }
    engine::Transform* riderAnchor = nullptr;
    engine::Transform* boardAnchor = nullptr;
    const std::string setPath = Global::ResourceRoot() + "/StartScreen/" + name;
    engine::GameObject* set = engine::Resources::Exists(setPath) ? engine::Templates::Load(setPath) : nullptr;
    if (set) {
        models = engine::Instantiate(set, transform());
        if (engine::Transform* t = models->transform()->Find("Rider"))
            riderAnchor = t;
        if (engine::Transform* t = models->transform()->Find("Board"))
            boardAnchor = t;
    }
    // Without a set the rider stands on the board at this object.
    if (!boardAnchor) {
        boardAnchor = engine::GameObject::Create("Board")->transform();
        boardAnchor->SetParent(transform(), false);
    }
    // A set may supply one anchor and not the other, so each is replaced separately. The stance
    // offset applies just to an anchor made here; a set's own anchor keeps its place.
    if (!riderAnchor) {
        riderAnchor = engine::GameObject::Create("Rider")->transform();
        riderAnchor->SetParent(transform(), false);
        riderAnchor->SetLocalPosition({0.0f, BOARD_STANCE, 0.0f});
    }
    // Without a body model costume and animator stay null, and RefreshCostume returns early.
    if (engine::GameObject* body = Costume::LoadModel(BODY_MODEL)) {
        body->transform()->SetParent(riderAnchor, false);
        costume = body->AddComponent<Costume>();
        // The rider idles on its stage with its character's home animation.
        animator = body->AddComponent<engine::Animator>();
    }
    engine::GameObject* boardObject = engine::GameObject::Create("StageBoard");
    boardObject->transform()->SetParent(boardAnchor, false);
    for (const char* part : {"Deck", "Trucks"})
        engine::GameObject::Create(part)->transform()->SetParent(boardObject->transform(), false);
    board = boardObject->AddComponent<BoardSkin>();

    HomeScreen::refreshCostume.Set([this] { RefreshCostume(); });
    HomeScreen::refreshBoard.Set([this] { return RefreshBoard(); });
    // Recorded before the first refresh, so that Update does not load the same selection again.
    shown_ = SavedSelection();
    RefreshCostume();
    RefreshBoard();
}

void HomeModels::OnDestroy()
{
    // The hooks are static and capture this object, so they must not outlive it.
    HomeScreen::refreshCostume.Set(nullptr);
    HomeScreen::refreshBoard.Set(nullptr);
}

void HomeModels::Start()
{
    // A home screen that already has a board preview keeps it; Attach itself does not check.
    if (HomeScreen* home = HomeScreen::instance; home && !home->boardPreview)
        Attach(home);
}

void HomeModels::Attach(HomeScreen* home)
{
    if (!home || !board)
        return;
    home->boardPreview = board->transform();
    // The zero position must be read before RefreshBoard raises the board. Attaching the same
    // board again would take the raised position as zero.
    home->boardZeroPos = board->transform()->position();
    home->RefreshBoard();
}

void HomeModels::RefreshCostume()
{
    if (!costume || !GameData::IsLoaded())
        return;
    costume->LoadSavedCostume();
    // The face model of the character, when one is packaged (the body's own
    // head stands in otherwise).
    const int32_t character = GameData::GetCharacter();
    const CharacterDataSet::CharacterData* data = CharacterDataSet::GetCharacter(character);
    // The idle set is loaded again just when its name differs from the one playing, so a mere
    // costume change does not restart it.
    if (animator && data && !data->frontEndBodyController.empty() && data->frontEndBodyController != idleSet_) {
        std::string error;
        auto set = engine::AnimatorController::Load(Global::ResourceRoot() + "/" + data->frontEndBodyController, &error);
        if (set) {
            animator->SetController(std::move(set));
            // Stored on success alone: after a failed load the name still differs, and the next
            // refresh tries again.
            idleSet_ = data->frontEndBodyController;
        } else {
            engine::Log::Error("the home stage's rider animation: " + error);
        }
    }
    // The face may be packaged under its plain name or with the ".glb" ending.
    if (data && !data->face.empty() &&
        (engine::Resources::Exists(data->face + ".glb") || engine::Resources::Exists(data->face)))
        costume->SetFace(character);
    // The face blinks and makes its expressions with the character's set.
    if (data && !data->frontEndFaceController.empty())
        faceAnimator = costume->SetFaceController(data->frontEndFaceController);
}

glm::vec2 HomeModels::RefreshBoard()
{
    // Zero heights mean no lift in HomeScreen::BoardLift.
    if (!board || !GameData::IsLoaded())
        return glm::vec2(0.0f);
    board->LoadSavedBoard();
    // A special board's own heights take the place of the deck and truck parts'.
    if (board->specialData)
        return {board->specialData->deckHeight, board->specialData->truckHeight};
    return {board->deck.height, board->trucks.height};
}

void HomeModels::Update()
{
    const Selection now = SavedSelection();
    if (now == shown_)
        return;
    // Slots 0 to 4 concern the rider and 5 to 9 the board: a change in slot 8 alone, the second
    // board part, reloads the board and leaves the rider untouched.
    const bool riderChanged = !std::equal(now.begin(), now.begin() + 5, shown_.begin());
    const bool boardChanged = !std::equal(now.begin() + 5, now.end(), shown_.begin() + 5);
    shown_ = now;
    HomeScreen* home = HomeScreen::instance;
    if (riderChanged) {
        if (home)
            home->RefreshCostume();
        else
            RefreshCostume();
    }
    if (boardChanged) {
        if (home)
            home->RefreshBoard();
        else
            RefreshBoard();
    }
}

} // namespace korvan
