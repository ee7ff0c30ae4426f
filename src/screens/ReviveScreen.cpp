/*
 * Decides whether a run may be offered a revive and carries out the choice the player makes on
 * that offer. Being enabled runs Show, which puts up either the key offer or the video offer
 * according to the key count. The dialog's buttons all lead to ResolveDialog, which skips, pays
 * with a key or starts a rewarded video. A rewarded video ends in the same ReviveTransaction as a
 * key, once its reward has been credited.
 */
#include "screens/ReviveScreen.h"

#include "engine/scene/ComponentRegistry.h"

#include <algorithm>

#include "core/GameData.h"
#include "engine/base/Color.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "online/Analytics.h"
#include "screens/AdService.h"
#include "screens/ScreenServices.h"
#include "ui/BaseTween.h"
#include "ui/Translation.h"

namespace korvan {

namespace {
// The comma expression runs the registration during static initialisation and leaves true in the
// constant.
const bool ReviveScreenRegistered = (engine::ComponentRegistry::Register<ReviveScreen>("ReviveScreen"), true);
}

bool ReviveScreen::IsReviveEligible(int reviveCount, bool onStartSection, float distance, float bestDistance,
                                    bool videoReady, int keys)
{
    if (reviveCount != 0 || onStartSection)
        return false;
    // Either test is enough, so the bar is the lower of half the best distance and 1000. With a
    // best of 1600, 900 passes because it is over 800; with a best of 3000, 1001 passes although
    // half would be 1500. Both comparisons are strict.
    if (!(distance > bestDistance * 0.5f || distance > 1000.0f))
        return false;
    return videoReady || keys >= 1;
}

bool ReviveScreen::IsReviveEligible()
{
    ScreenServices* run = ScreenServices::current;
    if (!run || !GameData::IsLoaded())
        return false;
    // Without an ad service no video counts as ready, and the run then needs a key to qualify.
    bool video = AdService::current && AdService::current->IsRewardedVideoAvailable();
    return IsReviveEligible(run->reviveCount(), run->isOnStartSection(), run->travelledDistance(),
                            GameData::GetTravelledDistanceMax(), video, GameData::GetTotalKeyCount());
}

void ReviveScreen::Awake()
{
    engine::Transform* box = transform()->Find("Dialog");
    if (!box)
        return;
    const char* names[] = {"Skip", "UseKey", "WatchAd"};
    for (int i = 0; i < 3; ++i) {
        engine::Transform* t = box->Find(names[i]);
        if (!t)
            continue;
        // The index into names is also the result code ResolveDialog switches on, so the two
        // orders must stay the same.
        if (auto* button = t->gameObject()->GetComponent<engine::Button>())
            button->onClick().AddListener([this, i] { ResolveDialog(i); });
        if (i == 1 && !useKeyOffer)
            useKeyOffer = t->gameObject();
        if (i == 2 && !watchAdOffer)
            watchAdOffer = t->gameObject();
    }
}

void ReviveScreen::Show()
{
    int keys = GameData::IsLoaded() ? GameData::GetTotalKeyCount() : 0;
    // Set before the texts, because the tally's colour below compares the keys with this price.
    currentKeyPrice = 1;
    if (keyPriceTxt)
        keyPriceTxt->SetText(Translation::FormatText("{0}", {currentKeyPrice}));
    if (keyTallyTxt) {
        keyTallyTxt->SetText(Translation::FormatText("{0}", {keys}));
        keyTallyTxt->SetColor(keys < currentKeyPrice ? engine::Color(1, 0, 0, 1) : engine::Color(1, 1, 1, 1));
    }
    if (useKeyOffer)
        useKeyOffer->SetActive(keys > 0);
    if (watchAdOffer)
        watchAdOffer->SetActive(keys <= 0);
    if (dialogTween)
        dialogTween->ResetAndPlay(true);
}

void ReviveScreen::ResolveDialog(int result)
{
    ScreenServices* run = ScreenServices::current;
    switch (result) {
    case 0:
        if (run)
            run->SkipRevive();
        break;
    case 1:
        ReviveTransaction();
        Analytics::ReviveScreenOption("SpendExistingKey");
        break;
    case 2:
        // A rewarded result turns interaction back on in OnAdShowResult; the sound comes back in
        // OnAdClosed.
        EnableInteraction(false);
        if (run)
            run->MuteGame();
        if (AdService::current) {
            AdService::current->ShowRewardedVideo(
                "GetKey", "Key", 1, [this](const std::string& name, int amount) { OnAdShowResult(name, amount); },
                [this] { OnAdClosed(); });
        } else {
            // A reward of 0 fails the check in OnAdShowResult, so this path ends as a skip, and
            // OnAdClosed then undoes the MuteGame above.
            OnAdShowResult("", 0);
            OnAdClosed();
        }
        Analytics::ReviveScreenOption("WatchAdForKey");
        break;
    default:
        break;
    }
}

void ReviveScreen::ReviveTransaction()
{
    ScreenServices* run = ScreenServices::current;
    if (run)
        run->Revive();
    if (GameData::IsLoaded()) {
        GameData::SpendKeysOnRevive(currentKeyPrice);
        if (run)
            run->RefreshKeys();
        GameData::Save();
    }
}

void ReviveScreen::OnAdShowResult(const std::string& rewardName, int rewardAmount)
{
    if (rewardAmount <= 0 || rewardName != "Key") {
        ResolveDialog(0);
        return;
    }
    // The reward must be added before ReviveTransaction spends from the same key count. One video
    // reports at most 100 keys.
    if (GameData::IsLoaded())
        GameData::AddKeysByAd(std::min(100, rewardAmount));
    ReviveTransaction();
    EnableInteraction(true);
}

void ReviveScreen::OnAdClosed()
{
    if (ScreenServices::current)
        ScreenServices::current->UnmuteGame();
}

void ReviveScreen::SetCountdownTime(float seconds)
{
    // The fill is the share of time left: 2.5 s of 5 gives 0.5.
    if (countdownFill)
        countdownFill->SetFillAmount(seconds / COUNTDOWN_SECONDS);
}

float ReviveScreen::UpdateWaitTime(float waitTime)
{
    // The rush applies to one call only: a wait of 4 s becomes 1 s, and the next call returns its
    // argument unchanged.
    if (!timeRush)
        return waitTime;
    timeRush = false;
    return waitTime * 0.25f;
}

} // namespace korvan
