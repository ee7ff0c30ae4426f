/*
 * Lets the player mix four costume parts for one of two characters, then equip them or pay for the
 * missing ones. The parts hold positions in lists that share one order, and UpdateState derives
 * the model, prices, buttons and pack note from those positions. Awake has to build the two
 * character lists before SetCharacter can load one into the controls. A request left in the static
 * openTo waits until the screen is next enabled, where it takes the place of the equipped
 * selection.
 */
#include "screens/CostumeScreen.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "core/GameData.h"
#include "core/Global.h"
#include "core/Layers.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "rider/Head.h"
#include "shop/CharacterDataSet.h"
#include "shop/Costume.h"
#include "shop/ItemPreviewSystem.h"
#include "core/SessionTally.h"
#include "engine/base/Color.h"
#include "engine/scene/ComponentRegistry.h"
#include "screens/HomeScreen.h"
#include "screens/InsufficientFundsDialog.h"
#include "screens/ItemPreviewImage.h"
#include "screens/ScreenParts.h"
#include "shop/CostumeDataSet.h"
#include "ui/ScreenManagerMain.h"
#include "ui/Translation.h"
#include "world/CrashEffect.h"

namespace korvan {

namespace {
// The comma expression registers the class while statics are initialised and then yields true; the
// constant exists to make that call happen.
const bool CostumeScreenRegistered = (engine::ComponentRegistry::Register<CostumeScreen>("CostumeScreen"), true);
constexpr const char* PART_NAMES[] = {"Head", "Torso", "Legs", "Feet"};
const engine::Color AFFORDABLE{1, 1, 1, 1};
const engine::Color TOO_DEAR{0.9f, 0.2f, 0.2f, 1};
} // namespace

// A negative entry means no request for that part, which leaves 0 usable as a real costume index.
std::array<int32_t, 4> CostumeScreen::openTo{-1, -1, -1, -1};

void CostumeScreen::OpenTo(const std::array<int32_t, 4>& selection, bool openScreen)
{
    // Stored before Open, so the request is already in place if opening enables the screen at
    // once.
    openTo = selection;
    if (openScreen && ScreenManagerMain::instance)
        ScreenManagerMain::instance->Open(ScreenManagerMain::Screen::Me, 0);
}

void CostumeScreen::OpenTo(int32_t setIndex, bool openScreen)
{
    // A whole costume is the same index in the four parts: OpenTo(7, true) stores {7, 7, 7, 7}.
    OpenTo({setIndex, setIndex, setIndex, setIndex}, openScreen);
}

void CostumeScreen::Awake()
{
    engine::Transform* t = transform();
    prevBtn_ = ScreenParts::Wire(t, "Selection/LastSet", [this] { CycleCostume(-1); });
    nextBtn_ = ScreenParts::Wire(t, "Selection/NextSet", [this] { CycleCostume(1); });
    randomizeBtn_ = ScreenParts::Wire(t, "Selection/Randomize", [this] { Randomize(); });
    // Subtracting from 1 flips between the two characters: 1 - 0 gives 1, and 1 - 1 gives 0.
    ScreenParts::Wire(t, "Preview/CharacterToggle", [this] { SetCharacter(1 - GameData::GetCharacter()); });
    ScreenParts::Wire(t, "Preview/PackInfo", [this] { GoToCurrentPack(); });
    coinBuy_ = ScreenParts::Wire(t, "Preview/Options/CoinBuy", [this] { BuyWithCoins(); });
    cashBuy_ = ScreenParts::Wire(t, "Preview/Options/CashBuy", [this] { BuyWithCash(); });
    useBtn_ = ScreenParts::Wire(t, "Preview/Options/Use", [this] { Exit(true); });
    coinPrice_ = ScreenParts::Find<engine::Text>(t, "Preview/Options/CoinBuy/BG/Text");
    cashPrice_ = ScreenParts::Find<engine::Text>(t, "Preview/Options/CashBuy/BG/Text");
    characterText_ = ScreenParts::Find<engine::Text>(t, "Preview/CharacterToggle/Text");
    crashEffectObj_ = ScreenParts::Object(t, "Preview/CrashEffects");
    crashEffectMessage_ = ScreenParts::Find<engine::Text>(t, "Preview/CrashEffects/Text");
    packNoteObj_ = ScreenParts::Object(t, "Preview/PackInfo");
    packNoteLabel_ = ScreenParts::Find<engine::Text>(t, "Preview/PackInfo/Text");
    const CostumeDataSet* set = CostumeDataSet::instance();
    // Both lists are built here once, so switching character later just hands over another list.
    // Without a data set both stay empty.
    for (int c = 0; c < 2; ++c)
        characterPartSets[static_cast<size_t>(c)] = set ? set->GetCostumeIndices(c, true) : std::vector<int32_t>{};
    // The clamp keeps a stored character outside 0..1 from indexing past the two-element array.
    const auto& mine = characterPartSets[static_cast<size_t>(std::clamp(GameData::GetCharacter(), 0, 1))];
    // The two pointers are the begin and end of the name array. The four parts start from the same
    // list, so an equal position means the same costume in each of them.
    Initialize({PART_NAMES, PART_NAMES + 4}, {mine, mine, mine, mine});
}

void CostumeScreen::Enabled()
{
    SelectionScreen::Enabled();
    // A pending request wins; the equipped parts are loaded when there was none.
    if (!CheckSelectionOverride())
        SetCharacter(GameData::GetCharacter());
    // CheckSelectionOverride can return true without going through SetCharacter, when the
    // requested costume has no data, so the button is brought up to date here as well.
    CheckRandomizeAvaliability();
}

// Uses up openTo part by part and reports whether it held a request. When SetCharacter runs, parts
// without a request keep the equipped item it loaded: {-1, 5, -1, -1} moves the torso to costume 5
// and leaves the other three as equipped.
bool CostumeScreen::CheckSelectionOverride()
{
    bool any = false;
    const CostumeDataSet* set = CostumeDataSet::instance();
    for (int i = 0; i < PART_COUNT; ++i) {
        const int32_t request = openTo[static_cast<size_t>(i)];
        if (request < 0)
            continue;
        // The first requested part decides the character, and it does so before a part is
        // selected. SetCharacter reloads the four parts, so calling it later in the loop would
        // overwrite selections already made.
        if (!any && set && set->GetData(request))
            SetCharacter(set->GetData(request)->characterIndex());
        any = true;
        SelectItem(i, request, false);
        // Cleared once served, so that the next Enabled returns to the equipped costume.
        openTo[static_cast<size_t>(i)] = -1;
    }
    // Runs after the loop, so the model and the price are worked out from the complete
    // combination.
    if (any)
        UpdateState();
    return any;
}

// Makes the character current, gives the parts that character's list and selects what it has
// equipped. An index outside 0..1 is clamped to the nearer end.
void CostumeScreen::SetCharacter(int32_t index)
{
    index = std::clamp(index, 0, 1);
    // Stored first, because UpdateState, UpdateDoll and CheckRandomizeAvaliability read the
    // character back from GameData.
    GameData::SetCharacter(index);
    for (int p = 0; p < PART_COUNT; ++p) {
        UpdateSet(p, characterPartSets[static_cast<size_t>(index)]);
        auto& part = controls[static_cast<size_t>(p)];
        // The callback is taken out while the equipped item is selected and put back afterwards.
        // Otherwise a load could report a change while some parts still hold the other character's
        // list.
        auto keep = std::move(part.onIndexUpdate);
        part.SelectItem(GameData::GetCostumeForPart(index, p));
        part.onIndexUpdate = std::move(keep);
    }
    UpdateOrdering(true);
    UpdateState();
    CheckRandomizeAvaliability();
}

// Brings the costumes with at least one owned part to the front. The stable partition keeps the
// order inside both groups: if 2 and 4 have owned parts, {1, 2, 3, 4} becomes {2, 4, 1, 3}. The
// positions in part.index are not adjusted here, so the same position may name another costume
// afterwards.
void CostumeScreen::OrderSets()
{
    if (controls.empty())
        return;
    std::vector<int32_t> list = controls[0].set;
    std::stable_partition(list.begin(), list.end(), [](int32_t c) { return GameData::GetCostumeAnyPartAvaliable(c); });
    // The parts must get the same list, since selectedCostumeSetIndex compares positions and not
    // costumes.
    for (auto& part : controls)
        part.set = list;
}

// Moves the four parts together. From a mixed selection the first press just lines the parts up
// with the leading one, and stepping starts with the next press: with leadingPart 0 and direction
// 1, positions 2, 5, 2, 2 become 2, 2, 2, 2 and then 3, 3, 3, 3.
void CostumeScreen::CycleCostume(int direction)
{
    if (controls.empty())
        return;
    int32_t lead = leadingIndex();
    // The list does not wrap round: with ten costumes, a step of 1 from position 9 stays at 9.
    if (selectedCostumeSetIndex() != -1)
        lead = std::clamp<int32_t>(lead + direction, 0, static_cast<int32_t>(controls[0].set.size()) - 1);
    SetAll(lead);
    UpdateState();
}

// Writes the positions directly and refreshes nothing, so the caller has to follow with
// UpdateState. For an empty list the inner max holds the upper bound at 0; a bound of -1 would lie
// below the lower one, which std::clamp does not allow.
void CostumeScreen::SetAll(int32_t position)
{
    for (auto& part : controls)
        part.index = std::clamp<int32_t>(position, 0, std::max<int32_t>(0, static_cast<int32_t>(part.set.size()) - 1));
}

// Randomize needs something to choose from: one owned part of a costume other than the character's
// default is enough. The head's list can stand for the other parts because they share it.
void CostumeScreen::CheckRandomizeAvaliability()
{
    const int32_t character = GameData::GetCharacter();
    const int32_t defaultCostume = character == 1 ? GameData::DEFAULT_COSTUME_RURIZ : GameData::DEFAULT_COSTUME_ZUDA;
    bool can = false;
    if (!controls.empty())
        for (int32_t c : controls[0].set)
            if (c != defaultCostume && GameData::GetCostumeAnyPartAvaliable(c))
                can = true;
    ScreenParts::SetInteractable(randomizeBtn_, can);
}

// This is a position in the list, not a costume index; currentItem turns the one into the other.
int32_t CostumeScreen::leadingIndex() const
{
    return controls.empty() ? 0 : controls[static_cast<size_t>(leadingPart)].index;
}

// Gives the costume index when the four parts stand at the same position, and -1 for a mixed
// selection or when there are no controls. Positions 3, 3, 3, 3 give the costume stored at place 3
// of the list, which can have quite another number.
int32_t CostumeScreen::selectedCostumeSetIndex() const
{
    const int32_t lead = leadingIndex();
    for (const auto& part : controls)
        if (part.index != lead)
            return -1;
    return controls.empty() ? -1 : controls[0].currentItem();
}

bool CostumeScreen::IsAvaliable(int32_t index, int part) const
{
    return GameData::GetCostumePartAvailable(index, part);
}

void CostumeScreen::SetAvailable(int32_t index, int part)
{
    GameData::SetCostumePartUnlocked(index, part);
}

int32_t CostumeScreen::GetEquipped(int part) const
{
    return GameData::GetCostumeForPart(GameData::GetCharacter(), part);
}

void CostumeScreen::SetEquipped(int32_t index, int part)
{
    GameData::SetCostumeForPart(index, part);
}

// Owned parts cost nothing. With the head and feet owned, the torso and legs make 2 * 125 = 250; a
// costume with no owned part costs 500.
int32_t CostumeScreen::GetSelectionCost() const
{
    int32_t cost = 0;
    for (size_t p = 0; p < controls.size(); ++p)
        if (!IsPartAvaliable(static_cast<int>(p)))
            cost += PART_COST;
    return cost;
}

// A mixed selection is not a product, so it gives an empty ID, which UpdateState takes as
// belonging to no pack.
std::string CostumeScreen::SelectedProductsID() const
{
    const int32_t s = selectedCostumeSetIndex();
    const CostumeDataSet* set = CostumeDataSet::instance();
    const auto* data = set && s >= 0 ? set->GetData(s) : nullptr;
    return data ? data->ID : std::string();
}

// Lines the whole costume up with the given part. The part has to be a valid index into controls,
// as it is not checked here.
void CostumeScreen::FocusOn(int part)
{
    SetAll(controls[static_cast<size_t>(part)].index);
    UpdateState();
}

void CostumeScreen::Buy()
{
    SelectionScreen::Buy();
    ScreenParts::SetInteractable(randomizeBtn_, true);
}

void CostumeScreen::UpdateDoll()
{
    std::array<int32_t, 4> parts{};
    for (int p = 0; p < PART_COUNT && p < static_cast<int>(controls.size()); ++p)
        parts[static_cast<size_t>(p)] = controls[static_cast<size_t>(p)].currentItem();
    engine::GameObject* model = ItemPreviewImage::ShowCostumeLive(previewImage, parts);
    // Stored even when null, so that the highlight code does not go on working with an earlier
    // preview model.
    doll_ = model;
    if (!model)
        return;
    // The body takes the character's preview animation and face.
    const int32_t character = GameData::GetCharacter();
    const CharacterDataSet::CharacterData* data = CharacterDataSet::GetCharacter(character);
    if (data && !data->costumePreviewBodyController.empty()) {
        std::string error;
        // If the controller does not load, no animator is added and the model is shown without it.
        if (auto set = engine::AnimatorController::Load(Global::ResourceRoot() + "/" + data->costumePreviewBodyController,
                                                         &error))
            model->AddComponent<engine::Animator>()->SetController(std::move(set));
    }
    if (auto* costume = model->GetComponent<Costume>(); costume && data) {
        if (!data->face.empty())
            costume->SetFace(character);
        // The face animates with the character's preview set.
        costume->SetFaceController(data->costumePreviewFaceController);
    }
}

namespace {
// A face of the head, or the eyelids over them.
bool IsFacePiece(const std::string& name)
{
    return name == Head::LIDS_NAME ||
           std::find(std::begin(Head::FACE_NAMES), std::end(Head::FACE_NAMES), name) != std::end(Head::FACE_NAMES);
}
} // namespace

// Sorts the model's pieces into layers. Off puts them back on the preview layer; on sends owned
// parts to SHADOW and missing ones to SELECTION_HIGHLIGHT. Owned parts are visited too, so a part
// bought in the meantime leaves the highlight.
void CostumeScreen::TogglePurchaseSelectionHint(bool on)
{
    engine::GameObject* model = doll_.Get();
    auto* costume = model ? model->GetComponent<Costume>() : nullptr;
    if (!costume)
        return;
    for (int p = 0; p < PART_COUNT && p < static_cast<int>(controls.size()); ++p) {
        const int layer = !on ? ItemPreviewSystem::PREVIEW_LAYER
                              : IsPartAvaliable(p) ? Layers::SHADOW : Layers::SELECTION_HIGHLIGHT;
        if (engine::SkinnedMeshRenderer* r = costume->partRenderers[static_cast<size_t>(p)])
            r->gameObject()->SetLayer(layer);
        // The faces and lids are mesh objects apart from the head's skinned renderer, so they have
        // to be moved to the head's layer separately.
        if (p == Costume::Head)
            for (auto* face : model->GetComponentsInChildren<engine::MeshFilter>(true))
                if (IsFacePiece(face->gameObject()->name()))
                    face->gameObject()->SetLayer(layer);
    }
}

void CostumeScreen::UpdateState()
{
    // The code below reads controls[0] and treats the selection as four parts, so it waits until
    // the controls exist.
    if (controls.size() < PART_COUNT)
        return;
    SelectionScreen::UpdateState();
    // The model is rebuilt before TogglePurchaseSelectionHint runs below, because the highlight
    // works on the model kept in doll_.
    UpdateDoll();
    const bool owned = IsSelectionAvaliable();
    if (!owned) {
        const int32_t s = selectedCostumeSetIndex();
        // Cash buys whole costumes, so a mixed selection shows a hint and turns the cash button
        // off. The coin price further down still applies to it.
        if (s == -1) {
            ScreenParts::SetText(cashPrice_, Translation::Get("mescreen.hint"));
            ScreenParts::SetInteractable(cashBuy_, false);
        } else if (HasPrice(s)) {
            ScreenParts::SetText(cashPrice_, *GetPrice(s));
            ScreenParts::SetInteractable(cashBuy_, true);
        } else {
            ScreenParts::SetText(cashPrice_, "Unavaliable");
            ScreenParts::SetInteractable(cashBuy_, false);
        }
        const int32_t cost = GetSelectionCost();
        ScreenParts::SetText(coinPrice_, std::to_string(cost));
        // A balance equal to the cost counts as enough, matching the test in BuyWithCoins: 250
        // coins show a price of 250 as affordable.
        if (coinPrice_)
            coinPrice_->SetColor(cost <= GameData::GetTotalCoinCount() ? AFFORDABLE : TOO_DEAR);
    }
    ScreenParts::SetActive(useBtn_, owned);
    ScreenParts::SetActive(coinBuy_, !owned);
    ScreenParts::SetActive(cashBuy_, !owned);
    TogglePurchaseSelectionHint(!owned);
    // The crash effect of a whole costume.
    const int32_t whole = selectedCostumeSetIndex();
    const CostumeDataSet* set = CostumeDataSet::instance();
    const auto* data = set && whole >= 0 ? set->GetData(whole) : nullptr;
    // A mixed selection, missing data and a negative value in the data itself come to the same
    // thing here: no effect, and the panel is hidden.
    const int32_t effect = data ? data->crashEffect : -1;
    ScreenParts::SetActive(crashEffectObj_, effect >= 0);
    ScreenParts::ShowOnly(transform()->Find("Preview/CrashEffects/Icons"), effect);
    if (effect >= 0)
        ScreenParts::SetText(crashEffectMessage_,
                             Translation::FormatText("Activates the {0} on every crash!",
                                                     {CrashEffect::GetLabelFor(static_cast<CrashEffect::Type>(effect))}));
    const std::string id = SelectedProductsID();
    currentPack = id.empty() ? nullptr : GetSelectionPack(id);
    if (currentPack)
        ScreenParts::SetText(packNoteLabel_, Translation::Format("pack.partof", {currentPack->GetTitle()}));
    ScreenParts::SetActive(packNoteObj_, currentPack != nullptr);
    ScreenParts::SetInteractable(prevBtn_, leadingIndex() != 0);
    // The last position turns the button off: with ten costumes, position 9 gives 9 + 1 == 10.
    ScreenParts::SetInteractable(nextBtn_, leadingIndex() + 1 != static_cast<int32_t>(controls[0].set.size()));
    ScreenParts::SetText(characterText_, GameData::GetCharacter() == 0 ? "Zuda" : "Minty");
}

// The action copies the four costumes and does not hold the screen, so it can still run after the
// screen is gone. It stores them as a request, and the Me screen then opens on the same
// combination.
std::function<void()> CostumeScreen::GetShopReturnAction() const
{
    std::array<int32_t, 4> parts{};
    for (int p = 0; p < PART_COUNT; ++p)
        parts[static_cast<size_t>(p)] = controls[static_cast<size_t>(p)].currentItem();
    return [parts] { OpenTo(parts, true); };
}

void CostumeScreen::BuyWithCoins()
{
    if (GameData::GetTotalCoinCount() >= GetSelectionCost())
        CoinsForProductTransaction();
    else
        InsufficientFundsDialog::Show(GetShopReturnAction());
}

void CostumeScreen::BuyWithCash()
{
    StartTransaction();
}

// With save, owned parts are equipped and a missing part is passed over, so its slot keeps what it
// had before. Without save nothing is equipped; both ways lead to the home screen's front page.
void CostumeScreen::Exit(bool save)
{
    if (save)
        for (int p = 0; p < PART_COUNT; ++p)
            if (IsPartAvaliable(p))
                SetPartAsEquipped(p);
    if (ScreenManagerMain::instance)
        ScreenManagerMain::instance->Open(static_cast<int>(ScreenManagerMain::Screen::Home),
                                          static_cast<int>(HomeScreen::Screen::Front));
}

std::optional<std::vector<std::string>> CostumeScreen::GetProducts() const
{
    const CostumeDataSet* set = CostumeDataSet::instance();
    // No data set gives nullopt, which a caller can tell apart from a list that is merely empty.
    if (!set)
        return std::nullopt;
    return set->GetIDs(false);
}

std::string CostumeScreen::PreviewName(int part) const
{
    return PART_NAMES[std::clamp(part, 0, 3)];
}

// The part is ignored because a costume has one label for its four parts.
std::string CostumeScreen::ItemLabel(int, int32_t index) const
{
    const CostumeDataSet* set = CostumeDataSet::instance();
    const auto* data = set && index >= 0 ? set->GetData(index) : nullptr;
    return data ? data->label : std::string();
}

} // namespace korvan
