/*
 * Queues notices from the mission events and feeds them to two popups. OnEnable subscribes, the
 * handlers put a stub for each notice at the end of missionUpdates, and Update takes one from the
 * end whenever neither popup is active. ShowStub passes the stub's reward to the dialog as its
 * callback. Once the queue is empty, Update deactivates the object, which leads to OnDisable,
 * where the subscriptions end and the stored action runs.
 */
#include "screens/MissionUpdatesScreen.h"

#include "core/GameManager.h"
#include "core/SessionTally.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "missions/KorvanMissions.h"
#include "screens/MissionIcons.h"
#include "screens/UICoins.h"
#include "ui/PopupDialog.h"
#include "world/CoinBlinger.h"

namespace korvan {

namespace {
const bool MissionUpdatesScreenRegistered =
    (engine::ComponentRegistry::Register<MissionUpdatesScreen>("MissionUpdatesScreen"), true);

MissionUpdatesScreen::MissionSystemPopup BindPopup(engine::Transform* root, const char* name)
{
    MissionUpdatesScreen::MissionSystemPopup popup;
    engine::Transform* t = root->Find(name);
    if (!t)
        return popup;
    popup.dialog = t->gameObject()->GetComponent<PopupDialog>();
    if (engine::Transform* d = t->Find("Dialog/Description"))
        popup.descriptionTxt = d->gameObject()->GetComponent<engine::Text>();
    if (engine::Transform* i = t->Find("Dialog/Icon"))
        popup.iconImg = i->gameObject()->GetComponent<engine::Image>();
    if (engine::Transform* ok = t->Find("Dialog/OK")) {
        if (auto* button = ok->gameObject()->GetComponent<engine::Button>()) {
            // The listener keeps its own Ref, because popup is a local returned by value, and
            // checks it at each click in case the dialog is gone.
            engine::Ref<PopupDialog> dialog = popup.dialog;
            button->onClick().AddListener([dialog] {
                if (PopupDialog* d = dialog.Get())
                    d->DismissWithResult(0);
            });
        }
    }
    return popup;
}

} // namespace

MissionUpdatesScreen* MissionUpdatesScreen::instance = nullptr;

bool MissionUpdatesScreen::MissionSystemPopup::active() const
{
    const PopupDialog* d = dialog.Get();
    return d && d->gameObject()->activeSelf();
}

std::string MissionUpdatesScreen::MissionNotificationStub::icon() const
{
    // Splits at the last slash: "Common/RankIcons/gold" gives the folder "Common/RankIcons" and
    // the name "gold". An image name with a slash of its own would therefore lengthen the folder
    // part.
    const size_t slash = iconPath.rfind('/');
    if (slash == std::string::npos)
        return {};
    return MissionIcons::Path(std::string_view(iconPath).substr(0, slash),
                              std::string_view(iconPath).substr(slash + 1));
}

void MissionUpdatesScreen::Awake()
{
    instance = this;
    missionUpdatePopup = BindPopup(transform(), "MissionCompletePopup");
    rankUpdatePopup = BindPopup(transform(), "RankUpPopup");
}

void MissionUpdatesScreen::OnDestroy()
{
    // Notices not yet shown (the scene ends under them) wait for the next
    // game over, oldest first, as the engine holds them; their rewards are
    // still owed. The open popup pays its own as it goes.
    std::vector<MissionNotificationStub> left = std::move(missionUpdates);
    missionUpdates.clear();
    // Handlers add stubs at the end, so walking from the front keeps arrival order inside each
    // held list.
    for (MissionNotificationStub& stub : left) {
        if (!stub.notice)
            continue;
        auto& held = stub.isRankUp ? MissionsSystem::pendingRankUps : MissionsSystem::pendingMissionCompletes;
        held.push_back(std::move(stub.notice));
    }
    // Another overlay may have set instance in its own Awake since then; that pointer must stay.
    if (instance == this)
        instance = nullptr;
}

void MissionUpdatesScreen::Show(std::function<void()> onCompleteAction)
{
    gameObject()->SetActive(true);
    onComplete = std::move(onCompleteAction);
    SessionTally::Add("screens.MissionUpdates");
}

void MissionUpdatesScreen::OnEnable()
{
    // Guards against a second subscription, which would queue each notice twice and so pay its
    // reward twice.
    if (subscribed_)
        return;
    subscribed_ = true;
    missionToken_ = MissionsSystem::onMissionCompleteNotification.Subscribe(
        [this](MissionsSystem::Notice n) { MissionCompleted(n); });
    rankToken_ = MissionsSystem::onRankUpNotification.Subscribe([this](MissionsSystem::Notice n) { RankUp(n); });
    coinsToken_ = KorvanMissions::onAddMissionCoins.Subscribe([this](int32_t q) { MissionCoinsAwarded(q); });
}

void MissionUpdatesScreen::OnDisable()
{
    // The subscriptions end before the action runs, so if the action shows the overlay again,
    // OnEnable finds subscribed_ false and subscribes afresh.
    if (subscribed_) {
        subscribed_ = false;
        MissionsSystem::onMissionCompleteNotification.Unsubscribe(missionToken_);
        MissionsSystem::onRankUpNotification.Unsubscribe(rankToken_);
        KorvanMissions::onAddMissionCoins.Unsubscribe(coinsToken_);
    }
    if (onComplete) {
        // Cleared first: the action may show the overlay again.
        std::function<void()> done = std::move(onComplete);
        onComplete = nullptr;
        done();
    }
}

MissionUpdatesScreen::MissionNotificationStub MissionUpdatesScreen::MakeStub(const MissionsSystem::Notice& notice,
                                                                             bool isRankUp) const
{
    MissionNotificationStub stub;
    stub.description = notice->desc();
    stub.isRankUp = isRankUp;
    stub.onReward = notice->onComplete();
    stub.notice = notice;
    stub.iconPath = std::string(isRankUp ? RANK_ICON_PATH : MISSION_ICON_PATH) + "/" + notice->image();
    return stub;
}

void MissionUpdatesScreen::MissionCompleted(const MissionsSystem::Notice& mission)
{
    if (mission)
        missionUpdates.push_back(MakeStub(mission, false));
}

void MissionUpdatesScreen::RankUp(const MissionsSystem::Notice& rankup)
{
    if (rankup)
        missionUpdates.push_back(MakeStub(rankup, true));
}

void MissionUpdatesScreen::Update()
{
    if (missionUpdatePopup.active() || rankUpdatePopup.active())
        return;
    if (missionUpdates.empty()) {
        gameObject()->SetActive(false);
        return;
    }
    // Taken off the list before it is shown, so OnDestroy cannot hand back a notice whose reward
    // the open popup already holds.
    MissionNotificationStub stub = std::move(missionUpdates.back());
    missionUpdates.pop_back();
    // Choosing the popup reads only isRankUp, a bool that moving the stub leaves intact, so the
    // order in which the arguments are evaluated does not matter.
    ShowStub(stub.isRankUp ? rankUpdatePopup : missionUpdatePopup, std::move(stub));
}

void MissionUpdatesScreen::ShowStub(MissionSystemPopup& popup, MissionNotificationStub stub)
{
    SessionTally::Add(stub.isRankUp ? "mission-notices.rank-up" : "mission-notices.mission");
    if (engine::Text* t = popup.descriptionTxt.Get())
        t->SetText(stub.description);
    if (engine::Image* i = popup.iconImg.Get()) {
        const std::string icon = stub.icon();
        if (!icon.empty())
            i->SetTexture(icon);
    }
    PopupDialog* dialog = popup.dialog.Get();
    if (!dialog) {
        // Without its popup the notice is paid at once.
        if (stub.onReward)
            stub.onReward();
        return;
    }
    // The callback outlives this call, so it holds its own copy of the reward; the dialog's result
    // is ignored, so any result pays.
    std::function<void()> reward = std::move(stub.onReward);
    dialog->Show([reward](int) {
        if (reward)
            reward();
    });
}

void MissionUpdatesScreen::MissionCoinsAwarded(int quantity)
{
    if (quantity > 0 && CoinBlinger::instance)
        CoinBlinger::instance->SpawnBling(glm::vec2(0.0f), quantity);
    // Update removes a stub before showing it, so the list is already empty while the last popup
    // pays. With two notices queued, the first payment finds one left, and the counter refresh
    // waits for the second.
    if (missionUpdates.empty()) {
        UICoins::ReleaseWaitForBling();
        GameManager::RefreshCoins();
    }
}

} // namespace korvan
