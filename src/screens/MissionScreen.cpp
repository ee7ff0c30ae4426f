/*
 * Shows the player's rank, the list of missions, the list of ranks in a popup and the bonus on
 * offer. Awake finds the layout's nodes and switches off the two row templates; Enabled then runs
 * FillScreen, which has MissionsSystem call back into the Allocate and Fill methods. Each list is
 * sized first and then filled through a running index, one row copied from the template per call.
 * OnDisable destroys the rows and resets both indices, so the next fill starts from nothing. Back
 * leaves through the action given to Show, or else through the main manager.
 */
#include "screens/MissionScreen.h"
#include "screens/LayoutLookup.h"

#include <algorithm>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "missions/MissionsSystem.h"
#include "screens/MissionIcons.h"
#include "screens/MissionStub.h"
#include "screens/ScreenServices.h"
#include "ui/Gamepad.h"
#include "ui/PopupDialog.h"
#include "ui/ScreenManagerMain.h"
#include "ui/Translation.h"

namespace korvan {

namespace {
const bool MissionScreenRegistered = (engine::ComponentRegistry::Register<MissionScreen>("MissionScreen"), true);

template <class T>
T* At(engine::Transform* root, std::string_view path)
{
    return LayoutLookup::At<T>(root, path);
}

// A reference to the function itself, so Awake can call it without the struct's name.
constexpr auto& Wire = LayoutLookup::Wire;

void PlaySound(const char* name)
{
    if (ScreenServices::current)
        ScreenServices::current->PlaySound(name);
}

} // namespace

MissionScreen* MissionScreen::instance = nullptr;

void MissionScreen::Awake()
{
    engine::Transform* header = transform()->Find("Header");
    Wire(header, "Back", [this] { Back(); });
    Wire(header, "ViewRanks", [this] {
        PlaySound("UI_Select");
        if (PopupDialog* popup = rankInfoPopup.Get())
            popup->Show();
    });
    if (engine::Transform* info = header ? header->Find("RankInfo") : nullptr) {
        rankInfo.fillImg = At<engine::Image>(info, "ProgressBar/Color/Fill");
        if (engine::Transform* fill = info->Find("ProgressBar/Color/Fill"))
            rankInfo.infoTxt = fill->gameObject()->GetComponentInChildren<engine::Text>(true);
        rankInfo.rankTxt = At<engine::Text>(info, "Title");
        rankInfo.rankIcon = At<engine::Image>(info, "Badge");
    }
    offerTxt = At<engine::Text>(header, "Offer");
    rankInfoPopup = gameObject()->GetComponentInChildren<PopupDialog>(true);
    if (PopupDialog* popup = rankInfoPopup.Get()) {
        rankInfoContentRoot = popup->transform()->Find("Dialog/Items/Viewport/Content");
        // The popup is looked up again at the click, as the pointer found now may no longer hold
        // by then.
        Wire(popup->transform(), "Dialog/Close", [this] {
            if (PopupDialog* p = rankInfoPopup.Get())
                p->DismissWithResult(0);
        });
    }
    missionsContentRoot = transform()->Find("Items/Viewport/Content");
    missionStubTemplate = missionsContentRoot ? missionsContentRoot->Find("Item") : nullptr;
    // The template stays in the list as the source of the copies, switched off so that it doesn't
    // appear as an empty row.
    if (missionStubTemplate)
        missionStubTemplate->gameObject()->SetActive(false);
    rankInfoStubTemplate = rankInfoContentRoot ? rankInfoContentRoot->Find("Stub") : nullptr;
    if (rankInfoStubTemplate)
        rankInfoStubTemplate->gameObject()->SetActive(false);
    missions.clear();
    missionIndex = rankIndex = 0;
    instance = this;
}

void MissionScreen::OnDestroy()
{
    // If another MissionScreen has awoken since, instance points to that one and must stay.
    if (instance == this)
        instance = nullptr;
}

void MissionScreen::Show(std::function<void()> onExitAction)
{
    // An empty action is allowed; Back then turns to the main manager.
    onExit = std::move(onExitAction);
    // Opened without a screen manager (which counts what it opens).
    CountOpened(*this);
    gameObject()->SetActive(true);
}

void MissionScreen::Enabled()
{
    FillScreen();
}

void MissionScreen::FillScreen()
{
    // An owed bonus is paid as the list shows that its missions are done.
    if (MissionsSystem::RewardOwed())
        MissionsSystem::AwardOwedReward();
    // The player's rank has to be known before the rank rows are filled, because FillRankStub
    // compares each row with playerRank.
    MissionsSystem::CreateRankStub(
        [this](int index, const std::string& name, const std::string& description, float progress, int64_t value,
               int64_t valueToNext) { FillPlayerRank(index, name, description, progress, value, valueToNext); });
    MissionsSystem::CreateAchievementStubs(
        [this](int qty) { AllocateMissionList(qty); },
        [this](const std::string& id, const std::string& name, const std::string& desc, float ratio,
               const std::vector<std::string>& rewards, const std::vector<int32_t>& qtys, const std::string& image) {
            FillMissionStub(id, name, desc, ratio, rewards, qtys, image);
        });
    MissionsSystem::CreateOtherRankStubs(
        [this](int qty) { AllocateRankList(qty); },
        [this](int rank, const std::string& name, const std::string& desc, int64_t value, const std::string& reward,
               int64_t qty) { FillRankStub(rank, name, desc, value, reward, qty); });
    FillOffer();
}

std::string MissionScreen::RankBadge(int index) const
{
    // The screen's own icon list comes first and the configuration serves the indices beyond it:
    // with 3 entries, index 2 uses the list and index 5 the configuration.
    if (index >= 0 && static_cast<size_t>(index) < rankIcons.size())
        return MissionIcons::Path(RANK_ICON_PATH, rankIcons[static_cast<size_t>(index)]);
    const auto config = MissionsSystem::config_;
    if (!config || !config->ranks_ || index < 0 || static_cast<size_t>(index) >= config->ranks_->size())
        return {};
    return MissionIcons::Path(RANK_ICON_PATH, (*config->ranks_)[static_cast<size_t>(index)]->image_);
}

void MissionScreen::FillPlayerRank(int index, const std::string& name, const std::string& description, float progress,
                                   int64_t value, int64_t valueToNext)
{
    (void)description;
    playerRank = index;
    if (engine::Image* fill = rankInfo.fillImg.Get())
        fill->SetFillAmount(progress);
    // Whole-number division drops the rest, so 2750 and 5000 are passed on as 2 and 5.
    if (engine::Text* info = rankInfo.infoTxt.Get())
        info->SetText(Translation::Format("missions.rankingdistance", {value / 1000, valueToNext / 1000}));
    if (engine::Text* title = rankInfo.rankTxt.Get())
        title->SetText(name);
    if (engine::Image* badge = rankInfo.rankIcon.Get()) {
        const std::string picture = RankBadge(index);
        // Without a packaged picture the badge keeps the one it has.
        if (!picture.empty())
            badge->SetTexture(picture);
    }
}

void MissionScreen::AllocateMissionList(int qty)
{
    // A negative count becomes an empty list, for which FillMissionStub adds no rows. missionIndex
    // isn't reset here; Awake and DestroyMissions do that.
    missions.assign(static_cast<size_t>(std::max(0, qty)), nullptr);
}

void MissionScreen::FillMissionStub(const std::string& id, const std::string& name, const std::string& description,
                                    float ratio, const std::vector<std::string>& rewards,
                                    const std::vector<int32_t>& qtys, const std::string& icon)
{
    (void)id;
    // Rows past the allocated count are dropped: after AllocateMissionList(3) from index 0, a
    // fourth call does nothing.
    if (!missionStubTemplate || !missionsContentRoot || static_cast<size_t>(missionIndex) >= missions.size())
        return;
    engine::GameObject* row = engine::Instantiate(missionStubTemplate->gameObject(), missionsContentRoot);
    // The template was switched off in Awake, so its copy is switched on explicitly.
    row->SetActive(true);
    // The template may carry its own MissionStub; one is added only where it doesn't.
    auto* stub = row->GetComponent<MissionStub>();
    if (!stub)
        stub = row->AddComponent<MissionStub>();
    stub->SetValues(name, description, ratio, rewards, qtys, MissionIcons::Path(MISSION_ICON_PATH, icon));
    // The index moves on only once a row exists, so skipped calls leave no gaps.
    missions[static_cast<size_t>(missionIndex++)] = stub;
}

void MissionScreen::AllocateRankList(int qty)
{
    ranks.assign(static_cast<size_t>(std::max(0, qty)), RankStub{});
}

void MissionScreen::FillRankStub(int rank, const std::string& name, const std::string& desc, int64_t distGoal,
                                 const std::string& reward, int64_t rewardQty)
{
    (void)reward;
    (void)rewardQty;
    // The same limits as for missions: no template, no content root or no free slot means no row.
    if (!rankInfoStubTemplate || !rankInfoContentRoot || static_cast<size_t>(rankIndex) >= ranks.size())
        return;
    engine::GameObject* row = engine::Instantiate(rankInfoStubTemplate->gameObject(), rankInfoContentRoot);
    RankStub stub;
    engine::Transform* t = row->transform();
    stub.object = row;
    stub.nameTxt = At<engine::Text>(t, "Info/Name");
    stub.goalTxt = At<engine::Text>(t, "Info/Goal");
    stub.rewardTxt = At<engine::Text>(t, "Rewards/Text");
    stub.badgeImg = At<engine::Image>(t, "Info/Badge");
    // The mark is optional; a template without it leaves earned unset and the row is still filled.
    if (engine::Transform* e = t->Find("Earned"))
        stub.earned = e->gameObject();
    row->SetActive(true);
    if (engine::Text* n = stub.nameTxt.Get())
        n->SetText(name);
    if (engine::Text* g = stub.goalTxt.Get())
        g->SetText(Translation::Format("missions.travelled", {distGoal / 1000}));
    if (engine::Image* b = stub.badgeImg.Get()) {
        const std::string picture = RankBadge(rank);
        if (!picture.empty())
            b->SetTexture(picture);
    }
    // Compared by equality, so with playerRank at 4 the mark is on in row 4 and off in row 3.
    if (stub.earned)
        stub.earned->SetActive(rank == playerRank);
    // The description fills the reward text; the reward's name and amount aren't used.
    if (engine::Text* r = stub.rewardTxt.Get())
        r->SetText(desc);
    // The row is kept so that DestroyRanks can remove it later.
    ranks[static_cast<size_t>(rankIndex++)] = stub;
}

void MissionScreen::FillOffer()
{
    engine::Text* text = offerTxt.Get();
    if (!text)
        return;
    std::string rewards;
    // The callback adds to a local string that is read straight after, so it relies on being
    // called before GetOfferedRewards returns.
    MissionsSystem::GetOfferedRewards([&rewards](const std::string& kind, int32_t qty) {
        if (qty <= 0)
            return;
        if (!rewards.empty())
            rewards += ", ";
        // Amounts of 200 and 1 for kinds a and b give 200 with the text of reward.a, a comma, then
        // 1 with the text of reward.b.
        rewards += std::to_string(qty) + " " + Translation::Get("reward." + kind);
    });
    // The offer is hidden when nothing has a positive amount, and also until missions have been
    // assigned before.
    if (rewards.empty() || !MissionsSystem::HasHadMissionsAssignedBefore()) {
        text->gameObject()->SetActive(false);
        return;
    }
    text->gameObject()->SetActive(true);
    text->SetText(Translation::Format("missions.rewardoffer", {rewards}));
}

void MissionScreen::Back()
{
    PlaySound("UI_Button_Back");
    // The action is taken out of the member before it runs, so a second Back can't run it again,
    // and it stays alive until it returns even if onExit is replaced meanwhile.
    std::function<void()> exit = std::move(onExit);
    onExit = nullptr;
    if (exit) {
        exit();
    } else if (ScreenManagerMain* main = ScreenManagerMain::instance) {
        // Opened by its manager without an exit action: back to the front screen.
        main->Open(static_cast<int>(ScreenManagerMain::Screen::Home), 1);
        return;
    }
    // Reached after an exit action, or when there is neither an action nor a manager; the
    // manager's branch has returned already.
    gameObject()->SetActive(false);
}

void MissionScreen::Update()
{
    PopupDialog* popup = rankInfoPopup.Get();
    // While the rank popup is open the press is left alone here, so it doesn't leave the screen
    // from underneath it.
    if (Gamepad::GetButtonDown(Gamepad::BACK) && !(popup && popup->gameObject()->activeSelf()))
        Back();
}

void MissionScreen::OnDisable()
{
    DestroyMissions();
    DestroyRanks();
}

void MissionScreen::DestroyMissions()
{
    // Slots allocated but not filled are still null. The whole row object goes, not just its
    // MissionStub.
    for (MissionStub* stub : missions)
        if (stub)
            engine::Object::Destroy(stub->gameObject());
    missions.clear();
    missionIndex = 0;
}

void MissionScreen::DestroyRanks()
{
    // Only the copies are in the list, so the template survives for the next fill.
    for (const RankStub& stub : ranks)
        if (stub.object)
            engine::Object::Destroy(stub.object);
    ranks.clear();
    rankIndex = 0;
}

} // namespace korvan
